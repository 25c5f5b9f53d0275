// The mixer's fast loop for the common voice, eight frames at a time where the host has
// AVX2: a steady forward 8-bit voice, mixed exactly as the scalar loop mixes it.
#pragma once

#include <cstdint>

namespace pc {

// A side's gain as the chip applies it: floor(S * (256 + m) * 2^e / 2^24) is
// (S * (256 + m)) >> (24 - e), and S * (256 + m) stays within 32 bits (|S| <= 2^15).
struct GusSideGain {
  int32_t factor;
  int32_t shift;
};

// Whether MixSteadyEightBitWide can run on this host.
bool GusWideMixerAvailable();

// Mixes the first frames of a steady 8-bit voice starting at position, in whole groups of
// eight, into sum (interleaved left, right) and returns how many it mixed. The caller
// guarantees that no frame of the span reads the last byte of card memory (whose
// following sample wraps to address 0) and does the remaining frames itself.
int64_t MixSteadyEightBitWide(const uint8_t* dram, int32_t position, int32_t step, GusSideGain left,
                              GusSideGain right, int32_t* sum, int64_t frames);

// The same for a voice whose volume ramps by volume_step every frame: frame k is mixed at
// volume + k * volume_step. The caller guarantees that the volume stays within 0..4095
// and the ramp's limits over the span.
int64_t MixRampingEightBitWide(const uint8_t* dram, int32_t position, int32_t step, int32_t volume,
                               int32_t volume_step, int32_t left_attenuation,
                               int32_t right_attenuation, int32_t* sum, int64_t frames);

// out[i] = sum[i] saturated to 16 bits, for count values; the same as the scalar clamp.
void SaturateWide(const int32_t* sum, int16_t* out, int64_t count);

}  // namespace pc
