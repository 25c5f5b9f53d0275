// Eight frames of one voice per step: both samples around each frame's position (the byte
// at the address and the next one) come from one 16-byte load and a byte shuffle, or from
// a 32-bit gather when the voice moves too fast for that; then the same integer
// interpolation, gains and floors as the scalar loop, and the left/right pairs are
// interleaved into the sum. Also the saturation of the sums to 16 bits. Compiled for AVX2
// only in this file, chosen at run time, with plain loops for other hosts.
#include "pc/gus/mixer_simd.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace pc {

namespace {

// Eight frames span at most 7 * step / 512 + 1 addresses past the first, plus the
// successor of the last: within 16 bytes while the step stays below 950.
constexpr int32_t kNearStep = 950;

inline int16_t Saturate(int32_t value) {
  return static_cast<int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

// The positions of eight frames and how the samples around them are fetched.
struct WideCursor {
  __m256i positions;
  __m256i advance;
  bool near;
};

__attribute__((target("avx2"))) inline WideCursor StartCursor(int32_t position, int32_t step) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return {_mm256_add_epi32(_mm256_set1_epi32(position),
                           _mm256_mullo_epi32(lanes, _mm256_set1_epi32(step))),
          _mm256_set1_epi32(step * 8), step < kNearStep};
}

// The interpolated 8-bit samples of the cursor's eight frames, as 16-bit values.
__attribute__((target("avx2"))) inline __m256i InterpolatedSamples(const uint8_t* dram,
                                                                   const WideCursor& cursor) {
  const __m256i addresses = _mm256_srli_epi32(cursor.positions, 9);
  const __m256i fractions =
      _mm256_and_si256(_mm256_srli_epi32(cursor.positions, 1), _mm256_set1_epi32(0xFF));
  // Each lane's word: the sample at its address in the low byte, its successor above.
  __m256i pairs;
  if (cursor.near) {
    // All the bytes the eight frames touch lie within a 16-byte window: one load, and a
    // byte shuffle picks each lane's pair (control bytes 0x80 give zeros).
    const uint32_t base = static_cast<uint32_t>(_mm256_cvtsi256_si32(addresses));
    const __m256i window =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dram + base)));
    const __m256i offsets = _mm256_sub_epi32(addresses, _mm256_set1_epi32(static_cast<int>(base)));
    const __m256i control =
        _mm256_or_si256(_mm256_add_epi32(_mm256_or_si256(offsets, _mm256_slli_epi32(offsets, 8)),
                                         _mm256_set1_epi32(0x0100)),
                        _mm256_set1_epi32(static_cast<int>(0x80800000u)));
    pairs = _mm256_shuffle_epi8(window, control);
  } else {
    pairs = _mm256_i32gather_epi32(reinterpret_cast<const int*>(dram), addresses, 1);
  }
  const __m256i s0 = _mm256_srai_epi32(_mm256_slli_epi32(pairs, 24), 24);
  const __m256i s1 = _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 24);
  return _mm256_add_epi32(_mm256_slli_epi32(s0, 8),
                          _mm256_mullo_epi32(_mm256_sub_epi32(s1, s0), fractions));
}

// Adds eight left and eight right outputs to sum, interleaved.
__attribute__((target("avx2"))) inline void AccumulatePairs(int32_t* sum, __m256i left,
                                                            __m256i right) {
  // unpack works within 128-bit halves: low = L0 R0 L1 R1 | L4 R4 L5 R5,
  // high = L2 R2 L3 R3 | L6 R6 L7 R7.
  const __m256i low = _mm256_unpacklo_epi32(left, right);
  const __m256i high = _mm256_unpackhi_epi32(left, right);
  __m256i* const first = reinterpret_cast<__m256i*>(sum);
  __m256i* const second = reinterpret_cast<__m256i*>(sum + 8);
  _mm256_storeu_si256(first, _mm256_add_epi32(_mm256_loadu_si256(first),
                                              _mm256_permute2x128_si256(low, high, 0x20)));
  _mm256_storeu_si256(second, _mm256_add_epi32(_mm256_loadu_si256(second),
                                               _mm256_permute2x128_si256(low, high, 0x31)));
}

// One side's output for eight frames whose attenuated volumes differ: the factor and the
// shift of GusSideGain lane by lane, a volume below zero muting its lane.
__attribute__((target("avx2"))) inline __m256i ApplyVolumes(__m256i sample, __m256i attenuated) {
  const __m256i muted = _mm256_cmpgt_epi32(_mm256_setzero_si256(), attenuated);
  const __m256i factor = _mm256_andnot_si256(
      muted, _mm256_add_epi32(_mm256_set1_epi32(256),
                              _mm256_and_si256(attenuated, _mm256_set1_epi32(0xFF))));
  const __m256i shift = _mm256_sub_epi32(_mm256_set1_epi32(24), _mm256_srai_epi32(attenuated, 8));
  return _mm256_srav_epi32(_mm256_mullo_epi32(sample, factor), shift);
}

__attribute__((target("avx2"))) void SaturateAvx2(const int32_t* sum, int16_t* out, int64_t count) {
  int64_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sum + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sum + i + 8));
    // packs saturates within 128-bit halves (a0-3 b0-3 a4-7 b4-7); the permute restores order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
  }
  for (; i < count; ++i) out[i] = Saturate(sum[i]);
}

}  // namespace

bool GusWideMixerAvailable() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

__attribute__((target("avx2"))) int64_t MixSteadyEightBitWide(const uint8_t* dram, int32_t position,
                                                              int32_t step, GusSideGain left,
                                                              GusSideGain right, int32_t* sum,
                                                              int64_t frames) {
  WideCursor cursor = StartCursor(position, step);
  const __m256i left_factor = _mm256_set1_epi32(left.factor);
  const __m256i right_factor = _mm256_set1_epi32(right.factor);
  const __m128i left_shift = _mm_cvtsi32_si128(left.shift);
  const __m128i right_shift = _mm_cvtsi32_si128(right.shift);
  int64_t frame = 0;
  for (; frame + 8 <= frames; frame += 8) {
    const __m256i sample = InterpolatedSamples(dram, cursor);
    AccumulatePairs(sum + frame * 2,
                    _mm256_sra_epi32(_mm256_mullo_epi32(sample, left_factor), left_shift),
                    _mm256_sra_epi32(_mm256_mullo_epi32(sample, right_factor), right_shift));
    cursor.positions = _mm256_add_epi32(cursor.positions, cursor.advance);
  }
  return frame;
}

__attribute__((target("avx2"))) int64_t MixRampingEightBitWide(
    const uint8_t* dram, int32_t position, int32_t step, int32_t volume, int32_t volume_step,
    int32_t left_attenuation, int32_t right_attenuation, int32_t* sum, int64_t frames) {
  WideCursor cursor = StartCursor(position, step);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i volumes = _mm256_add_epi32(_mm256_set1_epi32(volume),
                                     _mm256_mullo_epi32(lanes, _mm256_set1_epi32(volume_step)));
  const __m256i volume_advance = _mm256_set1_epi32(volume_step * 8);
  const __m256i left_off = _mm256_set1_epi32(left_attenuation);
  const __m256i right_off = _mm256_set1_epi32(right_attenuation);
  int64_t frame = 0;
  for (; frame + 8 <= frames; frame += 8) {
    const __m256i sample = InterpolatedSamples(dram, cursor);
    AccumulatePairs(sum + frame * 2, ApplyVolumes(sample, _mm256_sub_epi32(volumes, left_off)),
                    ApplyVolumes(sample, _mm256_sub_epi32(volumes, right_off)));
    cursor.positions = _mm256_add_epi32(cursor.positions, cursor.advance);
    volumes = _mm256_add_epi32(volumes, volume_advance);
  }
  return frame;
}

void SaturateWide(const int32_t* sum, int16_t* out, int64_t count) {
  if (GusWideMixerAvailable()) {
    SaturateAvx2(sum, out, count);
    return;
  }
  for (int64_t i = 0; i < count; ++i) out[i] = Saturate(sum[i]);
}

}  // namespace pc

#else

// Hosts without AVX2 (WebAssembly, other CPUs): the mixer's scalar loops do every frame.
namespace pc {

bool GusWideMixerAvailable() {
  return false;
}

int64_t MixSteadyEightBitWide(const uint8_t*, int32_t, int32_t, GusSideGain, GusSideGain, int32_t*,
                              int64_t) {
  return 0;
}

int64_t MixRampingEightBitWide(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t*, int64_t) {
  return 0;
}

void SaturateWide(const int32_t* sum, int16_t* out, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    const int32_t value = sum[i];
    out[i] = static_cast<int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
  }
}

}  // namespace pc

#endif
