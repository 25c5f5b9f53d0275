// The GF1 mixer: for each serviced voice and frame, linear interpolation between the two
// samples around the position, the chip's logarithmic volume law with the pan attenuation,
// then the position and volume-ramp steps; all voices' results are summed wide and
// saturated to 16 bits once per frame.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "pc/gus/gus.h"
#include "pc/gus/mixer_simd.h"

namespace pc {

namespace {

// Pan attenuations in 12-bit volume units, left side for pan p = kPanAttenuation[p] and
// right side kPanAttenuation[15 - p]; index 15 mutes that side.
constexpr int32_t kPanMute = 4096;
constexpr std::array<int32_t, 16> kPanAttenuation = {0,   32,  64,  96,  128, 144, 192,  224,
                                                     256, 336, 400, 480, 608, 736, 1024, kPanMute};

// Gain for an attenuated 12-bit volume v (offset by kGainOffset so negative values mute):
// the chip outputs floor(S * (256 + m) / 2^(24 - e)), which is (S * ((256 + m) << e)) >> 24.
constexpr int32_t kGainOffset = kPanMute;
struct GainTable {
  std::array<int64_t, kGainOffset + 4096> gain{};
  constexpr GainTable() {
    for (int32_t v = 0; v < 4096; ++v) {
      const int64_t exponent = v >> 8;
      const int64_t mantissa = v & 0xFF;
      gain[static_cast<size_t>(kGainOffset + v)] = (256 + mantissa) << exponent;
    }
  }
};
constexpr GainTable kGain;

// The sample fetch of one voice's data format, held in locals by the mixer.
struct SampleFormat {
  uint32_t bank_mask;
  uint32_t word_mask;
  uint32_t word_shift;
  uint32_t low_byte_mask;
  uint32_t high_byte_offset;
};

inline int32_t FetchSample(const uint8_t* dram, const SampleFormat& format, uint32_t address) {
  const uint32_t byte =
      (address & format.bank_mask) | ((address & format.word_mask) << format.word_shift);
  const uint32_t low = dram[byte] & format.low_byte_mask;
  const uint32_t high = dram[byte + format.high_byte_offset];
  return static_cast<int16_t>(static_cast<uint16_t>(low | high << 8));
}

// Runs one voice over a span of frames with no register write inside it, adding its
// output to sum (when kAudible). The hot state lives in locals; the rare boundary and ramp
// limit paths write it back, run, and reload it.
template <bool kAudible>
void RunVoice(GusVoice& voice, const uint8_t* dram, const int64_t* gain, int32_t* __restrict sum,
              int64_t frame_count) {
  int32_t position = voice.position;
  int32_t volume = voice.volume;
  bool moving = voice.moving;
  bool decreasing = (voice.control & kGusDecreasing) != 0;
  bool ramping = voice.ramping;
  bool ramp_down = (voice.ramp_control & kGusDecreasing) != 0;
  int32_t countdown = voice.ramp_countdown;
  const int32_t step = voice.step;
  const int32_t loop_start = voice.loop_start;
  const int32_t loop_end = voice.loop_end;
  const int32_t ramp_step = voice.ramp_step;
  const int32_t ramp_low = voice.ramp_start << 4;
  const int32_t ramp_high = voice.ramp_end << 4;
  const int32_t left_attenuation = voice.left_attenuation;
  const int32_t right_attenuation = voice.right_attenuation;
  const SampleFormat format{voice.bank_mask, voice.word_mask, voice.word_shift, voice.low_byte_mask,
                            voice.high_byte_offset};
  const auto reload = [&] {
    position = voice.position;
    volume = voice.volume;
    moving = voice.moving;
    decreasing = (voice.control & kGusDecreasing) != 0;
    ramping = voice.ramping;
    ramp_down = (voice.ramp_control & kGusDecreasing) != 0;
  };
  for (int64_t frame = 0; frame < frame_count; ++frame) {
    if constexpr (kAudible) {
      const uint32_t address = static_cast<uint32_t>(position) >> 9;
      const int32_t fraction = (position >> 1) & 0xFF;
      const int32_t s0 = FetchSample(dram, format, address);
      const int32_t s1 = FetchSample(dram, format, (address + 1) & GusDram::kAddressMask);
      const int64_t sample = ((s0 * (256 - fraction)) >> 8) + ((s1 * fraction) >> 8);
      sum[frame * 2] += static_cast<int32_t>((sample * gain[volume - left_attenuation]) >> 24);
      sum[frame * 2 + 1] += static_cast<int32_t>((sample * gain[volume - right_attenuation]) >> 24);
    }
    if (moving) {
      const int32_t next = decreasing ? position - step : position + step;
      if (decreasing ? next < loop_start : next > loop_end) {
        voice.position = position;
        voice.volume = volume;
        voice.ramp_countdown = countdown;
        if (decreasing) {
          GusVoicePastStart(voice, next);
        } else {
          GusVoicePastEnd(voice, next);
        }
        reload();
      } else {
        position = next;
      }
    }
    if (ramping && --countdown <= 0) {
      countdown = voice.ramp_period_frames;
      const int32_t next = (ramp_down ? volume - ramp_step : volume + ramp_step) & 0xFFF;
      const bool beyond = ramp_down ? (volume < ramp_low || next < ramp_low)
                                    : (volume > ramp_high || next > ramp_high);
      if (beyond) {
        voice.position = position;
        voice.volume = volume;
        GusRampAtLimit(voice);
        reload();
      } else {
        volume = next;
      }
    }
  }
  voice.position = position;
  voice.volume = volume;
  voice.ramp_countdown = countdown;
}

// RunVoice<false> in strides. Between two events (a boundary crossing or a ramp update) an
// unheard voice only moves its position by step and counts its ramp down, once a frame: the
// quiet frames before the next event go in one addition each, and the event frame itself
// runs through RunVoice. The result is RunVoice<false> over the same frames, exactly.
void AdvanceUnheard(GusVoice& voice, int64_t frame_count) {
  int64_t done = 0;
  while (done < frame_count) {
    int64_t quiet = frame_count - done;
    const bool decreasing = (voice.control & kGusDecreasing) != 0;
    if (voice.moving) {
      // The frames whose step stays inside the loop (the boundary test is on the position
      // after the step).
      const int64_t room = decreasing ? int64_t{voice.position} - voice.loop_start
                                      : int64_t{voice.loop_end} - voice.position;
      if (room < 0) {
        quiet = 0;
      } else if (voice.step > 0) {
        quiet = std::min(quiet, room / voice.step);
      }
    }
    // The frames whose countdown stays above zero.
    if (voice.ramping) quiet = std::min<int64_t>(quiet, std::max(voice.ramp_countdown - 1, 0));
    if (quiet > 0) {
      if (voice.moving) {
        const int64_t moved = int64_t{voice.step} * quiet;
        voice.position = static_cast<int32_t>(voice.position + (decreasing ? -moved : moved));
      }
      if (voice.ramping) voice.ramp_countdown -= static_cast<int32_t>(quiet);
      done += quiet;
      continue;
    }
    RunVoice<false>(voice, nullptr, nullptr, nullptr, 1);
    ++done;
    if (!voice.moving && !voice.ramping) return;  // nothing changes any more
  }
}

using SideGain = GusSideGain;

inline SideGain SideGainOf(int32_t attenuated_volume) {
  // An attenuation below zero mutes the side.
  if (attenuated_volume < 0) return {0, 0};
  return {256 + (attenuated_volume & 0xFF), 24 - (attenuated_volume >> 8)};
}

// A voice playing forwards at a steady volume, or ramping its volume at the fastest rate
// (a step every frame): the common cases, which run in the fast loops below.
inline bool IsSteady(const GusVoice& voice) {
  return voice.moving && !voice.ramping && (voice.control & kGusDecreasing) == 0;
}
inline bool IsFastRamp(const GusVoice& voice) {
  return voice.moving && voice.ramping && (voice.control & kGusDecreasing) == 0 &&
         voice.ramp_period_frames == 1;
}

// How many frames a fast ramp runs before an update would reach or cross its limit (or
// wrap the 12-bit volume); that update is left to RunVoice.
int64_t FramesWithinRamp(const GusVoice& voice) {
  const int32_t volume = voice.volume;
  const int32_t step = voice.ramp_step;
  constexpr int64_t kUnlimited = INT64_MAX;
  if ((voice.ramp_control & kGusDecreasing) != 0) {
    const int32_t low = voice.ramp_start << 4;
    if (volume < low) return 0;
    return step > 0 ? (volume - low) / step : kUnlimited;
  }
  const int32_t high = std::min(voice.ramp_end << 4, 0xFFF);
  if (volume > high) return 0;
  return step > 0 ? (high - volume) / step : kUnlimited;
}

// Runs a voice that IsSteady (kRamping false) or IsFastRamp (kRamping true) with the same
// arithmetic as RunVoice and the per-frame state tests lifted out, in 32-bit integers.
// Returns the frames it ran; it stops early, before the frame that would cross the loop
// end or the ramp's limit, and leaves that frame to RunVoice.
template <bool kEightBit, bool kRamping>
int64_t RunForwardVoice(GusVoice& voice, const uint8_t* dram, int32_t* __restrict sum,
                        int64_t frame_count) {
  const int32_t step = voice.step;
  int32_t position = voice.position;
  int32_t volume = voice.volume;
  // Frames whose following step stays within the end.
  int64_t frames =
      step > 0 ? (static_cast<int64_t>(voice.loop_end) - position) / step : frame_count;
  if constexpr (kRamping) frames = std::min(frames, FramesWithinRamp(voice));
  frames = std::clamp<int64_t>(frames, 0, frame_count);
  const int32_t volume_step =
      kRamping ? ((voice.ramp_control & kGusDecreasing) != 0 ? -voice.ramp_step : voice.ramp_step)
               : 0;
  const int32_t left_attenuation = voice.left_attenuation;
  const int32_t right_attenuation = voice.right_attenuation;
  SideGain left = SideGainOf(volume - left_attenuation);
  SideGain right = SideGainOf(volume - right_attenuation);
  const SampleFormat format{voice.bank_mask, voice.word_mask, voice.word_shift, voice.low_byte_mask,
                            voice.high_byte_offset};
  int64_t frame = 0;
  if constexpr (kEightBit) {
    // The wide loop reads both samples as one word, so the span must stay below the last
    // byte of memory, whose successor wraps to address 0.
    const int64_t last_address = (static_cast<int64_t>(position) + (frames - 1) * step) >> 9;
    if (frames >= 8 && last_address < GusDram::kAddressMask && GusWideMixerAvailable()) {
      frame = kRamping ? MixRampingEightBitWide(dram, position, step, volume, volume_step,
                                                left_attenuation, right_attenuation, sum, frames)
                       : MixSteadyEightBitWide(dram, position, step, left, right, sum, frames);
      position += static_cast<int32_t>(frame) * step;
      volume += static_cast<int32_t>(frame) * volume_step;
    }
  }
  for (; frame < frames; ++frame) {
    const uint32_t address = static_cast<uint32_t>(position) >> 9;
    const int32_t fraction = (position >> 1) & 0xFF;
    int32_t sample;
    if constexpr (kEightBit) {
      // 8-bit data: each byte is a signed sample in the high byte of the 16-bit value, so
      // the interpolation's two floors drop nothing.
      const int32_t s0 = static_cast<int8_t>(dram[address]);
      const int32_t s1 = static_cast<int8_t>(dram[(address + 1) & GusDram::kAddressMask]);
      sample = s0 * 256 + (s1 - s0) * fraction;
    } else {
      const int32_t s0 = FetchSample(dram, format, address);
      const int32_t s1 = FetchSample(dram, format, (address + 1) & GusDram::kAddressMask);
      sample = ((s0 * (256 - fraction)) >> 8) + ((s1 * fraction) >> 8);
    }
    if constexpr (kRamping) {
      left = SideGainOf(volume - left_attenuation);
      right = SideGainOf(volume - right_attenuation);
      volume += volume_step;
    }
    sum[frame * 2] += (sample * left.factor) >> left.shift;
    sum[frame * 2 + 1] += (sample * right.factor) >> right.shift;
    position += step;
  }
  voice.position = position;
  voice.volume = volume;
  return frames;
}

constexpr int64_t kMinFastFrames = 8;

// The fast loop for the voice's case and data width, or -1 when neither fast case holds.
int64_t RunFastVoice(GusVoice& voice, const uint8_t* dram, int32_t* __restrict sum,
                     int64_t frame_count) {
  const bool wide_data = (voice.control & kGusData16) != 0;
  if (IsSteady(voice)) {
    return wide_data ? RunForwardVoice<false, false>(voice, dram, sum, frame_count)
                     : RunForwardVoice<true, false>(voice, dram, sum, frame_count);
  }
  if (IsFastRamp(voice)) {
    return wide_data ? RunForwardVoice<false, true>(voice, dram, sum, frame_count)
                     : RunForwardVoice<true, true>(voice, dram, sum, frame_count);
  }
  return -1;
}

// A voice that neither moves nor ramps outputs the same value in every frame (a stopped
// voice at a non-zero volume is a DC level): it is worked out once for the whole span.
bool StaticOutput(const GusVoice& voice, const uint8_t* dram, const int64_t* gain, int32_t& left,
                  int32_t& right) {
  if (voice.moving || voice.ramping) return false;
  const SampleFormat format{voice.bank_mask, voice.word_mask, voice.word_shift, voice.low_byte_mask,
                            voice.high_byte_offset};
  const uint32_t address = static_cast<uint32_t>(voice.position) >> 9;
  const int32_t fraction = (voice.position >> 1) & 0xFF;
  const int32_t s0 = FetchSample(dram, format, address);
  const int32_t s1 = FetchSample(dram, format, (address + 1) & GusDram::kAddressMask);
  const int64_t sample = ((s0 * (256 - fraction)) >> 8) + ((s1 * fraction) >> 8);
  left = static_cast<int32_t>((sample * gain[voice.volume - voice.left_attenuation]) >> 24);
  right = static_cast<int32_t>((sample * gain[voice.volume - voice.right_attenuation]) >> 24);
  return true;
}

}  // namespace

void GusVoiceUpdatePan(GusVoice& voice) {
  voice.left_attenuation = kPanAttenuation[voice.pan & 0x0F];
  voice.right_attenuation = kPanAttenuation[15 - (voice.pan & 0x0F)];
}

void Gus::RenderFrames(int16_t* out, int64_t frame_count) {
  const bool running = chip_running();
  const bool audible = running && out != nullptr && output_on();
  GusVoice* const voices = voices_.data();
  const int voice_count = active_voices_;
  if (!running) {
    // In reset the voices do not run and the converter has nothing to say.
    if (out != nullptr) std::fill(out, out + frame_count * 2, int16_t{0});
    return;
  }
  if (!audible) {
    // Voices are independent between register writes, so each runs its span on its own.
    for (int v = 0; v < voice_count; ++v) {
      if (!voices[v].moving && !voices[v].ramping) continue;  // nothing changes
      AdvanceUnheard(voices[v], frame_count);
    }
    static_voices_stale_ = true;
    if (out != nullptr) std::fill(out, out + frame_count * 2, int16_t{0});
    return;
  }
  const uint8_t* const dram = dram_.data();
  const int64_t* const gain = kGain.gain.data() + kGainOffset;
  int32_t* __restrict const sum = mix_sum_.data();
  for (int64_t done = 0; done < frame_count; done += kMixChunkFrames) {
    const int64_t chunk = std::min<int64_t>(kMixChunkFrames, frame_count - done);
    // Voices that neither move nor ramp add the same value to every frame: their sum is
    // where the chunk's accumulators start.
    if (static_voices_stale_) {
      static_voices_stale_ = false;
      static_left_ = 0;
      static_right_ = 0;
      for (int v = 0; v < voice_count; ++v) {
        int32_t left = 0, right = 0;
        voice_is_static_[v] = StaticOutput(voices[v], dram, gain, left, right);
        static_left_ += left;
        static_right_ += right;
      }
    }
    int16_t* const chunk_out = out + done * 2;
    bool all_static = true;
    for (int v = 0; v < voice_count; ++v) all_static = all_static && voice_is_static_[v];
    if (all_static) {
      // Nothing moves: every frame of the chunk is the constant sum, saturated once.
      const auto saturate = [](int32_t value) {
        return static_cast<int16_t>(std::clamp<int32_t>(value, -32768, 32767));
      };
      const int16_t frame[2] = {saturate(static_left_), saturate(static_right_)};
      for (int64_t i = 0; i < chunk; ++i) std::memcpy(chunk_out + 2 * i, frame, sizeof(frame));
      continue;
    }
    // The pair held in locals and stored eight frames at a time (the accumulators hold a
    // whole chunk, so rounding up stays inside them): plain vector stores.
    static_assert(kMixChunkFrames % 8 == 0);
    const int32_t static_pair[2] = {static_left_, static_right_};
    for (int64_t i = 0; i < chunk; i += 8) {
      for (int64_t j = 0; j < 8; ++j)
        std::memcpy(sum + 2 * (i + j), static_pair, sizeof(static_pair));
    }
    // Voice by voice over the chunk: the voice's state stays in registers, and the wide
    // sums make the result the same as mixing frame by frame.
    for (int v = 0; v < voice_count; ++v) {
      if (voice_is_static_[v]) continue;
      GusVoice& voice = voices[v];
      int64_t mixed = 0;
      // Steady and fast-ramping stretches run in the fast loops; the frame that crosses a
      // loop end or a ramp limit, and everything once the voice stops, turns round or
      // ramps slowly, in the general one.
      // Spans shorter than kMinFastFrames take the general path too, which keeps the two
      // paths checkable against each other frame by frame.
      while (chunk - mixed >= kMinFastFrames) {
        const int64_t fast = RunFastVoice(voice, dram, sum + mixed * 2, chunk - mixed);
        if (fast < 0) break;
        mixed += fast;
        if (mixed == chunk) break;
        RunVoice<true>(voice, dram, gain, sum + mixed * 2, 1);
        ++mixed;
      }
      if (mixed < chunk) RunVoice<true>(voice, dram, gain, sum + mixed * 2, chunk - mixed);
      // A voice that came to rest joins the constant sum from the next chunk on.
      if (!voice.moving && !voice.ramping) static_voices_stale_ = true;
    }
    SaturateWide(sum, chunk_out, chunk * 2);
  }
}

}  // namespace pc
