// The converter: a polyphase filter whose phases are a Kaiser-windowed sinc (80 taps when
// converting up, beta 10) at the output frames' fractional input positions. Like
// libsamplerate's medium sinc it is flat to about 84 % of the narrower rate's band (-2 dB at
// 90 %) and stops at the Nyquist frequency, where images and aliases are more than 100 dB
// down (105-125 dB for tones in the passband), about the 16-bit output's own floor. For a
// ratio of small terms (the card's 30,870 Hz to 48 kHz is 1600/1029, to 44.1 kHz 10/7) every
// output frame has its own exact phase, stored in the order the outputs use them; other
// ratios blend the two nearest of 4096 phases. The card's usual 30,870 Hz to 44.1 kHz has a
// filter of its own, 64 taps designed by weighted least squares for the card's band
// (tools/resampler_design): flat within 0.01 dB to 13 kHz, images of tones up to 15 kHz more
// than 100 dB down and of anything in the card's band at least 70 dB down; its outputs are
// made sixteen at a time, one per vector lane. The arithmetic is the same, in the same order,
// with or without AVX, so the output is the same on every host.
#include "host/audio/resampler.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>

namespace host {
namespace {

#include "host/audio/card_filter_44k.inc"

constexpr int kHalfTapsUp = 40;  // taps each side of the position when converting up
constexpr double kKaiserBeta = 10.0;
// The cutoff, as a fraction of the narrower rate's Nyquist frequency: the window's
// transition band (0.16 of that band at 80 taps and this beta) ends at the Nyquist
// frequency, so nothing of the input comes back as an image or alias.
constexpr double kCutoff = 0.92;
constexpr uint64_t kMaxPhases = 4096;

// The zeroth-order modified Bessel function of the first kind, by its power series.
double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 64 && term > 1e-17 * sum; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// The impulse response at distance x (in input frames) from the output position: a sinc
// cut off at cutoff (1 = the input's Nyquist frequency), windowed to half_taps each side.
double Kernel(double x, double cutoff, int half_taps) {
  const double r = x / half_taps;
  if (r <= -1 || r >= 1) return 0;
  const double window = BesselI0(kKaiserBeta * std::sqrt(1 - r * r)) / BesselI0(kKaiserBeta);
  const double t = std::numbers::pi * cutoff * x;
  return cutoff * (t == 0 ? 1.0 : std::sin(t) / t) * window;
}

// Both channels' dot products with one phase's coefficients. Sixteen lanes of partial sums,
// added in a fixed order: the plain and the AVX versions round identically.
struct StereoSum {
  float left, right;
};

float ReduceLanes(const float* a) {
  return ((a[0] + a[4]) + (a[1] + a[5])) + ((a[2] + a[6]) + (a[3] + a[7]));
}

StereoSum DotPlain(const float* coefs, const float* left, const float* right, int taps) {
  float l0[8] = {}, l1[8] = {}, r0[8] = {}, r1[8] = {};
  for (int k = 0; k < taps; k += 16) {
    for (int j = 0; j < 8; ++j) {
      l0[j] += coefs[k + j] * left[k + j];
      l1[j] += coefs[k + 8 + j] * left[k + 8 + j];
      r0[j] += coefs[k + j] * right[k + j];
      r1[j] += coefs[k + 8 + j] * right[k + 8 + j];
    }
  }
  for (int j = 0; j < 8; ++j) {
    l0[j] += l1[j];
    r0[j] += r1[j];
  }
  return {ReduceLanes(l0), ReduceLanes(r0)};
}

// Two outputs at once, one window each: their sums interleave, so neither waits on the other's
// additions. No FMA: a fused multiply-add would round differently from the plain version.
struct Window {
  const float* coefs;
  const float* left;
  const float* right;
};

void DotPairPlain(const Window& a, const Window& b, int taps, StereoSum* sums) {
  sums[0] = DotPlain(a.coefs, a.left, a.right, taps);
  sums[1] = DotPlain(b.coefs, b.left, b.right, taps);
}

__attribute__((target("avx"))) inline __m128 QuarterSums(__m256 low, __m256 high) {
  const __m256 lanes = _mm256_add_ps(low, high);
  return _mm_add_ps(_mm256_castps256_ps128(lanes), _mm256_extractf128_ps(lanes, 1));
}

// The four sums (left and right of a, left and right of b) in one vector.
__attribute__((target("avx"))) inline __m128 DotPairAvxSums(const Window& a, const Window& b,
                                                            int taps) {
  __m256 al0 = _mm256_setzero_ps(), al1 = al0, ar0 = al0, ar1 = al0;
  __m256 bl0 = al0, bl1 = al0, br0 = al0, br1 = al0;
  for (int k = 0; k < taps; k += 16) {
    const __m256 ac0 = _mm256_loadu_ps(a.coefs + k);
    const __m256 ac1 = _mm256_loadu_ps(a.coefs + k + 8);
    const __m256 bc0 = _mm256_loadu_ps(b.coefs + k);
    const __m256 bc1 = _mm256_loadu_ps(b.coefs + k + 8);
    al0 = _mm256_add_ps(al0, _mm256_mul_ps(ac0, _mm256_loadu_ps(a.left + k)));
    al1 = _mm256_add_ps(al1, _mm256_mul_ps(ac1, _mm256_loadu_ps(a.left + k + 8)));
    ar0 = _mm256_add_ps(ar0, _mm256_mul_ps(ac0, _mm256_loadu_ps(a.right + k)));
    ar1 = _mm256_add_ps(ar1, _mm256_mul_ps(ac1, _mm256_loadu_ps(a.right + k + 8)));
    bl0 = _mm256_add_ps(bl0, _mm256_mul_ps(bc0, _mm256_loadu_ps(b.left + k)));
    bl1 = _mm256_add_ps(bl1, _mm256_mul_ps(bc1, _mm256_loadu_ps(b.left + k + 8)));
    br0 = _mm256_add_ps(br0, _mm256_mul_ps(bc0, _mm256_loadu_ps(b.right + k)));
    br1 = _mm256_add_ps(br1, _mm256_mul_ps(bc1, _mm256_loadu_ps(b.right + k + 8)));
  }
  // ReduceLanes' order for all four sums at once: lanes j and j + 4, then neighbours.
  const __m128 a_pairs = _mm_hadd_ps(QuarterSums(al0, al1), QuarterSums(ar0, ar1));
  const __m128 b_pairs = _mm_hadd_ps(QuarterSums(bl0, bl1), QuarterSums(br0, br1));
  return _mm_hadd_ps(a_pairs, b_pairs);
}

// sum + c * x[0..15] as a product and a sum rounded separately, as in the other versions:
// the explicitly rounded forms keep the compiler from fusing them (this target has FMA).
__attribute__((target("avx512f"))) inline __m512 AddProduct512(__m512 sum, __m512 c,
                                                               const float* x) {
  constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
  constexpr __mmask16 kAll = 0xFFFF;
  // The masked forms (every lane taken) need no undefined source register.
  const __m512 product = _mm512_mask_mul_round_ps(sum, kAll, c, _mm512_loadu_ps(x), kNearest);
  return _mm512_mask_add_round_ps(sum, kAll, sum, product, kNearest);
}

// Lanes 0-7 and 8-15 of a 16-lane sum as QuarterSums takes the AVX version's two
// accumulators.
// Half h of a 16-lane register (the masked form needs no undefined source register).
__attribute__((target("avx512f"))) inline __m256 Half512(__m512 lanes, int h) {
  const __m512d wide = _mm512_castps_pd(lanes);
  return _mm256_castpd_ps(h == 0 ? _mm512_mask_extractf64x4_pd(_mm256_setzero_pd(), 0xFF, wide, 0)
                                 : _mm512_mask_extractf64x4_pd(_mm256_setzero_pd(), 0xFF, wide, 1));
}

__attribute__((target("avx512f"))) inline __m128 QuarterSums512(__m512 lanes) {
  return QuarterSums(Half512(lanes, 0), Half512(lanes, 1));
}

// The same four sums with 16-lane registers: lane j of each holds what lane j of the AVX
// version's first (j < 8) or second (j >= 8) accumulator holds, product by product in the
// same order, so the sums are bit-identical with half the instructions.
__attribute__((target("avx512f"))) inline __m128 DotPairAvx512Sums(const Window& a, const Window& b,
                                                                   int taps) {
  __m512 al = _mm512_setzero_ps(), ar = al, bl = al, br = al;
  for (int k = 0; k < taps; k += 16) {
    const __m512 ac = _mm512_loadu_ps(a.coefs + k);
    const __m512 bc = _mm512_loadu_ps(b.coefs + k);
    al = AddProduct512(al, ac, a.left + k);
    ar = AddProduct512(ar, ac, a.right + k);
    bl = AddProduct512(bl, bc, b.left + k);
    br = AddProduct512(br, bc, b.right + k);
  }
  const __m128 a_pairs = _mm_hadd_ps(QuarterSums512(al), QuarterSums512(ar));
  const __m128 b_pairs = _mm_hadd_ps(QuarterSums512(bl), QuarterSums512(br));
  return _mm_hadd_ps(a_pairs, b_pairs);
}

__attribute__((target("avx"))) void DotPairAvx(const Window& a, const Window& b, int taps,
                                               StereoSum* sums) {
  alignas(16) float out[4];
  _mm_store_ps(out, DotPairAvxSums(a, b, taps));
  sums[0] = {out[0], out[1]};
  sums[1] = {out[2], out[3]};
}

using DotPairFunction = void (*)(const Window&, const Window&, int, StereoSum*);

ResamplerPath g_forced_path = ResamplerPath::kAuto;

DotPairFunction ChooseDotPair() {
  static const DotPairFunction dot = __builtin_cpu_supports("avx") ? DotPairAvx : DotPairPlain;
  // The blended phases have no 16-lane version: AVX-512 takes the AVX sums.
  if (g_forced_path == ResamplerPath::kPlain) return DotPairPlain;
  return dot;
}

// Rounded to the nearest (ties to even, the CPU's default), without a branch.
int16_t ToSample(float value) {
  const float clamped = std::min(std::max(value, -32768.0f), 32767.0f);
  return static_cast<int16_t>(_mm_cvtss_si32(_mm_set_ss(clamped)));
}

// A run of outputs with exact phases: the table rows in order from row, the window moving on
// by advance[row] frames after each, until count outputs are made or the window would pass
// the end of the history. Returns the outputs made; row and head follow them.
struct ExactRun {
  const float* table;
  const uint32_t* advance;
  const float* left;
  const float* right;
  size_t available;
  uint64_t rows;
  int taps;
};

inline Window WindowAt(const ExactRun& run, uint64_t row, size_t head) {
  return {run.table + row * static_cast<size_t>(run.taps), run.left + head, run.right + head};
}

uint64_t RunExactPlain(const ExactRun& run, uint64_t count, uint64_t& row, size_t& head,
                       int16_t* out) {
  const size_t taps = static_cast<size_t>(run.taps);
  uint64_t made = 0;
  for (; made < count && head + taps <= run.available; ++made) {
    const Window window = WindowAt(run, row, head);
    const StereoSum sum = DotPlain(window.coefs, window.left, window.right, run.taps);
    out[2 * made] = ToSample(sum.left);
    out[2 * made + 1] = ToSample(sum.right);
    head += run.advance[row];
    if (++row == run.rows) row = 0;
  }
  return made;
}

__attribute__((target("avx"))) uint64_t RunExactAvx(const ExactRun& run, uint64_t count,
                                                    uint64_t& row, size_t& head, int16_t* out) {
  const size_t taps = static_cast<size_t>(run.taps);
  const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
  uint64_t made = 0;
  while (made < count && head + taps <= run.available) {
    // Two outputs at a time where the second one's window is there too.
    const uint64_t row_b = row + 1 == run.rows ? 0 : row + 1;
    const size_t head_b = head + run.advance[row];
    const bool pair = made + 1 < count && head_b + taps <= run.available;
    const Window a = WindowAt(run, row, head);
    const __m128 sums = DotPairAvxSums(a, pair ? WindowAt(run, row_b, head_b) : a, run.taps);
    // Clamped, rounded as ToSample rounds (the CPU's default, ties to even), packed.
    const __m128i whole = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(sums, low), high));
    const __m128i samples = _mm_packs_epi32(whole, whole);
    if (pair) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * made), samples);
      head = head_b + run.advance[row_b];
      row = row_b + 1 == run.rows ? 0 : row_b + 1;
      made += 2;
    } else {
      const int both = _mm_cvtsi128_si32(samples);
      std::memcpy(out + 2 * made, &both, sizeof(both));
      head = head_b;
      row = row_b;
      made += 1;
    }
  }
  return made;
}

// RunExactAvx with the 16-lane sums.
__attribute__((target("avx512f"))) uint64_t RunExactAvx512(const ExactRun& run, uint64_t count,
                                                           uint64_t& row, size_t& head,
                                                           int16_t* out) {
  const size_t taps = static_cast<size_t>(run.taps);
  const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
  uint64_t made = 0;
  while (made < count && head + taps <= run.available) {
    // Two outputs at a time where the second one's window is there too.
    const uint64_t row_b = row + 1 == run.rows ? 0 : row + 1;
    const size_t head_b = head + run.advance[row];
    const bool pair = made + 1 < count && head_b + taps <= run.available;
    const Window a = WindowAt(run, row, head);
    const __m128 sums = DotPairAvx512Sums(a, pair ? WindowAt(run, row_b, head_b) : a, run.taps);
    // Clamped, rounded as ToSample rounds (the CPU's default, ties to even), packed.
    const __m128i whole = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(sums, low), high));
    const __m128i samples = _mm_packs_epi32(whole, whole);
    if (pair) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * made), samples);
      head = head_b + run.advance[row_b];
      row = row_b + 1 == run.rows ? 0 : row_b + 1;
      made += 2;
    } else {
      const int both = _mm_cvtsi128_si32(samples);
      std::memcpy(out + 2 * made, &both, sizeof(both));
      head = head_b;
      row = row_b;
      made += 1;
    }
  }
  return made;
}

// [lanes 0-7 + lanes 8-15 of x | the same of y]. (The masked forms, every lane taken, need
// no undefined source register.)
__attribute__((target("avx512f"))) inline __m512 AddHalves512(__m512 x, __m512 y) {
  return _mm512_add_ps(_mm512_mask_shuffle_f32x4(x, 0xFFFF, x, y, 0x44),
                       _mm512_mask_shuffle_f32x4(x, 0xFFFF, x, y, 0xEE));
}

// For x = [p | q] and y = [r | s] of 8-lane sums: lanes j + lanes j + 4 of p, q, r, s.
__attribute__((target("avx512f"))) inline __m512 AddQuarters512(__m512 x, __m512 y) {
  return _mm512_add_ps(_mm512_mask_shuffle_f32x4(x, 0xFFFF, x, y, 0x88),
                       _mm512_mask_shuffle_f32x4(x, 0xFFFF, x, y, 0xDD));
}

// Four outputs' left and right sums for a fixed filter length, fully unrolled: eight
// 16-lane accumulators (lane j of each as in DotPairAvx512Sums), then all eight reduced at
// once in ReduceLanes' order: the high half onto the low one, lanes j and j + 4, then
// neighbours, then the two pair sums. Returns the samples L0 R0 L1 R1 L2 R2 L3 R3.
template <int kTaps>
__attribute__((target("avx512f"))) inline __m128i QuadAvx512(const float* const* coefs,
                                                             const float* left, const float* right,
                                                             const size_t* heads) {
  __m512 acc[8];
  for (__m512& a : acc) a = _mm512_setzero_ps();
#pragma GCC unroll 16
  for (int k = 0; k < kTaps; k += 16) {
#pragma GCC unroll 4
    for (int o = 0; o < 4; ++o) {
      const __m512 c = _mm512_loadu_ps(coefs[o] + k);
      acc[o] = AddProduct512(acc[o], c, left + heads[o] + k);
      acc[o + 4] = AddProduct512(acc[o + 4], c, right + heads[o] + k);
    }
  }
  // acc[o] is output o's left sum and acc[o + 4] its right one. Halves: [a(0) | a(4)] ...
  const __m512 h04 = AddHalves512(acc[0], acc[4]);
  const __m512 h15 = AddHalves512(acc[1], acc[5]);
  const __m512 h26 = AddHalves512(acc[2], acc[6]);
  const __m512 h37 = AddHalves512(acc[3], acc[7]);
  // Lanes j and j + 4 of each 8-lane half: four lanes per sum, in 128-bit blocks
  // [0, 4, 1, 5] and [2, 6, 3, 7].
  const __m512 q0415 = AddQuarters512(h04, h15);
  const __m512 q2637 = AddQuarters512(h26, h37);
  // Neighbours, then the pair sums, within each 128-bit block: block b of q0415 holds sum
  // [0, 4, 1, 5][b], block b of q2637 sum [2, 6, 3, 7][b].
  const __m512 pairs =
      _mm512_add_ps(_mm512_mask_shuffle_ps(q0415, 0xFFFF, q0415, q2637, _MM_SHUFFLE(2, 0, 2, 0)),
                    _mm512_mask_shuffle_ps(q0415, 0xFFFF, q0415, q2637, _MM_SHUFFLE(3, 1, 3, 1)));
  const __m512 sums =
      _mm512_add_ps(_mm512_mask_shuffle_ps(pairs, 0xFFFF, pairs, pairs, _MM_SHUFFLE(2, 0, 2, 0)),
                    _mm512_mask_shuffle_ps(pairs, 0xFFFF, pairs, pairs, _MM_SHUFFLE(3, 1, 3, 1)));
  // Block b lane 0: sum [0, 4, 1, 5][b]; lane 1: sum [2, 6, 3, 7][b]. Output o's left is sum
  // o, its right sum o + 4: L0 = b0.0, R0 = b1.0, L1 = b2.0, R1 = b3.0, L2 = b0.1, R2 = b1.1,
  // L3 = b2.1, R3 = b3.1.
  const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512 ordered = _mm512_mask_permutexvar_ps(sums, 0xFFFF, order, sums);
  const __m256 low = Half512(ordered, 0);
  const __m256 clamped =
      _mm256_min_ps(_mm256_max_ps(low, _mm256_set1_ps(-32768.0f)), _mm256_set1_ps(32767.0f));
  const __m256i whole = _mm256_cvtps_epi32(clamped);
  return _mm_packs_epi32(_mm256_castsi256_si128(whole), _mm256_extractf128_si256(whole, 1));
}

// RunExactAvx512 for a filter of kTaps taps: four outputs at a time while their windows are
// in the history, then the rest through the general loop.
template <int kTaps>
__attribute__((target("avx512f"))) uint64_t RunExactAvx512Fixed(const ExactRun& run, uint64_t count,
                                                                uint64_t& row_io, size_t& head_io,
                                                                int16_t* out) {
  uint64_t row = row_io;
  size_t head = head_io;
  uint64_t made = 0;
  while (made + 4 <= count) {
    const float* coefs[4];
    size_t heads[4];
    uint64_t r = row;
    size_t h = head;
    for (int o = 0; o < 4; ++o) {
      coefs[o] = run.table + r * kTaps;
      heads[o] = h;
      h += run.advance[r];
      r = r + 1 == run.rows ? 0 : r + 1;
    }
    if (heads[3] + kTaps > run.available) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * made),
                     QuadAvx512<kTaps>(coefs, run.left, run.right, heads));
    row = r;
    head = h;
    made += 4;
  }
  row_io = row;
  head_io = head;
  return made + RunExactAvx512(run, count - made, row_io, head_io, out + 2 * made);
}

// The 16-lane path, unrolled for the up-converting filter's length.
uint64_t RunExactAvx512Any(const ExactRun& run, uint64_t count, uint64_t& row, size_t& head,
                           int16_t* out) {
  if (run.taps == 2 * kHalfTapsUp)
    return RunExactAvx512Fixed<2 * kHalfTapsUp>(run, count, row, head, out);
  return RunExactAvx512(run, count, row, head, out);
}

using ExactRunFunction = uint64_t (*)(const ExactRun&, uint64_t, uint64_t&, size_t&, int16_t*);

ExactRunFunction ChooseExactRun() {
  static const ExactRunFunction run = __builtin_cpu_supports("avx512f") ? RunExactAvx512Any
                                      : __builtin_cpu_supports("avx")   ? RunExactAvx
                                                                        : RunExactPlain;
  switch (g_forced_path) {
    case ResamplerPath::kPlain:
      return RunExactPlain;
    case ResamplerPath::kAvx:
      return RunExactAvx;
    case ResamplerPath::kAvx512:
      return RunExactAvx512Any;
    case ResamplerPath::kAuto:
      break;
  }
  return run;
}

// Grouped exact phases: kGroupOutputs consecutive outputs, from an output index that is a
// multiple of kGroupOutputs, are one group whose sums run in the lanes of one register. Lane
// j is output j's sum over the group's input frames u = 0 .. span - 1 (from the first
// output's window start), with the coefficient of tap u - d_j (d_j: how far output j's window
// starts after the first's) or zero outside its window; the even and the odd u go to two
// sums, added at the end. A single output sums its taps in the same order, into the same two
// sums by the parity of its tap's u, so it comes out the same as its lane: the zero terms of
// the lanes leave every sum as it is.
constexpr int kGroupOutputs = 16;

struct GroupedRun {
  const float* tables;            // per class of group start row: span x kGroupOutputs
  const int32_t* class_of;        // per table row: its class as a group start, or -1
  const uint32_t* group_advance;  // per class: frames the window moves on over the group
  const float* coefs;             // the exact phase rows (taps each), in output order
  const uint32_t* advance;        // per row, as in ExactRun
  const float* left;
  const float* right;
  size_t available;
  uint64_t rows;
  int taps;
  int span;
  bool finishing;  // the stream ends here: the outputs that make no whole group go alone
};

// One output alone, the sums as its group lane makes them; offset is d_j. Never inlined
// into the vector paths, whose targets could fuse its products and sums.
[[gnu::noinline]] StereoSum SoloSums(const float* coefs, const float* left, const float* right,
                                     int taps, uint32_t offset) {
  // Tap k falls on an even frame of the group when k and offset have the same parity.
  const int first_even = static_cast<int>(offset & 1);
  float left_even = 0, right_even = 0, left_odd = 0, right_odd = 0;
  for (int k = first_even; k < taps; k += 2) {
    left_even += coefs[k] * left[k];
    right_even += coefs[k] * right[k];
  }
  for (int k = 1 - first_even; k < taps; k += 2) {
    left_odd += coefs[k] * left[k];
    right_odd += coefs[k] * right[k];
  }
  return {left_even + left_odd, right_even + right_odd};
}

// Outputs one at a time from output index n on, until the next group start, count outputs
// or the history's end; returns how many.
[[gnu::noinline]] uint64_t RunSolo(const GroupedRun& run, uint64_t n, uint64_t count, uint64_t& row,
                                   size_t& head, int16_t* out, bool to_group_start) {
  uint64_t made = 0;
  while (made < count && head + static_cast<size_t>(run.taps) <= run.available) {
    const uint64_t j = (n + made) % kGroupOutputs;
    if (to_group_start && j == 0 && made > 0) break;
    // d_j: the advances of the j rows before this one.
    uint32_t offset = 0;
    for (uint64_t i = 0; i < j; ++i) offset += run.advance[(row + run.rows - j + i) % run.rows];
    const StereoSum sum = SoloSums(run.coefs + row * static_cast<size_t>(run.taps), run.left + head,
                                   run.right + head, run.taps, offset);
    out[2 * made] = ToSample(sum.left);
    out[2 * made + 1] = ToSample(sum.right);
    head += run.advance[row];
    if (++row == run.rows) row = 0;
    ++made;
  }
  return made;
}

uint64_t RunGroupedPlain(const GroupedRun& run, uint64_t n, uint64_t count, uint64_t& row,
                         size_t& head, int16_t* out) {
  return RunSolo(run, n, count, row, head, out, false);
}

__attribute__((target("avx2"))) inline __m256i ClampedWhole(__m256 v) {
  return _mm256_cvtps_epi32(
      _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-32768.0f)), _mm256_set1_ps(32767.0f)));
}

// Clamped, rounded as ToSample rounds, the left and right lanes interleaved: 16 frames.
__attribute__((target("avx2"))) inline void StoreGroup(__m256 left_low, __m256 left_high,
                                                       __m256 right_low, __m256 right_high,
                                                       int16_t* out) {
  const __m256i l0 = ClampedWhole(left_low), l1 = ClampedWhole(left_high);
  const __m256i r0 = ClampedWhole(right_low), r1 = ClampedWhole(right_high);
  // Lanes (L, R) as 32-bit pairs, then packed: unpack works within 128-bit halves.
  const __m256i a = _mm256_unpacklo_epi32(l0, r0);  // frames 0 1 | 4 5
  const __m256i b = _mm256_unpackhi_epi32(l0, r0);  // frames 2 3 | 6 7
  const __m256i c = _mm256_unpacklo_epi32(l1, r1);  // frames 8 9 | 12 13
  const __m256i d = _mm256_unpackhi_epi32(l1, r1);  // frames 10 11 | 14 15
  const __m256i first = _mm256_packs_epi32(_mm256_permute2x128_si256(a, b, 0x20),
                                           _mm256_permute2x128_si256(a, b, 0x31));
  const __m256i second = _mm256_packs_epi32(_mm256_permute2x128_si256(c, d, 0x20),
                                            _mm256_permute2x128_si256(c, d, 0x31));
  // packs interleaves 128-bit halves: frames 0-1 4-5 | 2-3 6-7 -> reorder the 64-bit parts.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(first, 0xD8));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), _mm256_permute4x64_epi64(second, 0xD8));
}

__attribute__((target("avx2"))) uint64_t RunGroupedAvx2(const GroupedRun& run, uint64_t n,
                                                        uint64_t count, uint64_t& row, size_t& head,
                                                        int16_t* out) {
  uint64_t made = 0;
  while (made < count) {
    if ((n + made) % kGroupOutputs != 0 || made + kGroupOutputs > count ||
        head + static_cast<size_t>(run.span) > run.available) {
      // More input will come: the group waits for it, so the outputs stay in groups.
      if (!run.finishing) break;
      const uint64_t solo = RunSolo(run, n + made, count - made, row, head, out + 2 * made, true);
      if (solo == 0) break;
      made += solo;
      continue;
    }
    const int32_t group_class = run.class_of[row];
    const float* table = run.tables + static_cast<size_t>(group_class) * run.span * kGroupOutputs;
    const float* left = run.left + head;
    const float* right = run.right + head;
    // Even and odd frames, lanes 0-7 and 8-15, left and right: eight sums in registers.
    __m256 le0 = _mm256_setzero_ps(), le1 = le0, lo0 = le0, lo1 = le0;
    __m256 re0 = le0, re1 = le0, ro0 = le0, ro1 = le0;
    for (int u = 0; u < run.span; u += 2) {
      const float* even = table + u * kGroupOutputs;
      const float* odd = even + kGroupOutputs;
      const __m256 ce0 = _mm256_loadu_ps(even), ce1 = _mm256_loadu_ps(even + 8);
      const __m256 co0 = _mm256_loadu_ps(odd), co1 = _mm256_loadu_ps(odd + 8);
      const __m256 xle = _mm256_set1_ps(left[u]), xlo = _mm256_set1_ps(left[u + 1]);
      const __m256 xre = _mm256_set1_ps(right[u]), xro = _mm256_set1_ps(right[u + 1]);
      le0 = _mm256_add_ps(le0, _mm256_mul_ps(ce0, xle));
      le1 = _mm256_add_ps(le1, _mm256_mul_ps(ce1, xle));
      re0 = _mm256_add_ps(re0, _mm256_mul_ps(ce0, xre));
      re1 = _mm256_add_ps(re1, _mm256_mul_ps(ce1, xre));
      lo0 = _mm256_add_ps(lo0, _mm256_mul_ps(co0, xlo));
      lo1 = _mm256_add_ps(lo1, _mm256_mul_ps(co1, xlo));
      ro0 = _mm256_add_ps(ro0, _mm256_mul_ps(co0, xro));
      ro1 = _mm256_add_ps(ro1, _mm256_mul_ps(co1, xro));
    }
    StoreGroup(_mm256_add_ps(le0, lo0), _mm256_add_ps(le1, lo1), _mm256_add_ps(re0, ro0),
               _mm256_add_ps(re1, ro1), out + 2 * made);
    head += run.group_advance[group_class];
    row = (row + kGroupOutputs) % run.rows;
    made += kGroupOutputs;
  }
  return made;
}

// sum + c * x as a product and a sum rounded separately (no fused multiply-add).
__attribute__((target("avx512f"))) inline __m512 AddScaled512(__m512 sum, __m512 c, __m512 x) {
  constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
  constexpr __mmask16 kAll = 0xFFFF;
  const __m512 product = _mm512_mask_mul_round_ps(sum, kAll, c, x, kNearest);
  return _mm512_mask_add_round_ps(sum, kAll, sum, product, kNearest);
}

__attribute__((target("avx512f,avx2"))) uint64_t RunGroupedAvx512(const GroupedRun& run, uint64_t n,
                                                                  uint64_t count, uint64_t& row,
                                                                  size_t& head, int16_t* out) {
  uint64_t made = 0;
  while (made < count) {
    if ((n + made) % kGroupOutputs != 0 || made + kGroupOutputs > count ||
        head + static_cast<size_t>(run.span) > run.available) {
      // More input will come: the group waits for it, so the outputs stay in groups.
      if (!run.finishing) break;
      const uint64_t solo = RunSolo(run, n + made, count - made, row, head, out + 2 * made, true);
      if (solo == 0) break;
      made += solo;
      continue;
    }
    const int32_t group_class = run.class_of[row];
    const float* table = run.tables + static_cast<size_t>(group_class) * run.span * kGroupOutputs;
    const float* left = run.left + head;
    const float* right = run.right + head;
    __m512 l0 = _mm512_setzero_ps(), l1 = l0, r0 = l0, r1 = l0;
    for (int u = 0; u < run.span; u += 2) {
      const __m512 c0 = _mm512_loadu_ps(table + u * kGroupOutputs);
      const __m512 c1 = _mm512_loadu_ps(table + (u + 1) * kGroupOutputs);
      l0 = AddScaled512(l0, c0, _mm512_set1_ps(left[u]));
      r0 = AddScaled512(r0, c0, _mm512_set1_ps(right[u]));
      l1 = AddScaled512(l1, c1, _mm512_set1_ps(left[u + 1]));
      r1 = AddScaled512(r1, c1, _mm512_set1_ps(right[u + 1]));
    }
    const __m512 lsum = _mm512_add_ps(l0, l1);
    const __m512 rsum = _mm512_add_ps(r0, r1);
    StoreGroup(Half512(lsum, 0), Half512(lsum, 1), Half512(rsum, 0), Half512(rsum, 1),
               out + 2 * made);
    head += run.group_advance[group_class];
    row = (row + kGroupOutputs) % run.rows;
    made += kGroupOutputs;
  }
  return made;
}

using GroupedRunFunction = uint64_t (*)(const GroupedRun&, uint64_t, uint64_t, uint64_t&, size_t&,
                                        int16_t*);

GroupedRunFunction ChooseGroupedRun() {
  static const GroupedRunFunction run =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2") ? RunGroupedAvx512
      : __builtin_cpu_supports("avx2")                                    ? RunGroupedAvx2
                                                                          : RunGroupedPlain;
  switch (g_forced_path) {
    case ResamplerPath::kPlain:
      return RunGroupedPlain;
    case ResamplerPath::kAvx:
      return __builtin_cpu_supports("avx2") ? RunGroupedAvx2 : RunGroupedPlain;
    case ResamplerPath::kAvx512:
      return run;
    case ResamplerPath::kAuto:
      break;
  }
  return run;
}

// The stereo frames' left and right samples as floats (exact: every 16-bit value is one).
__attribute__((target("avx2"))) void DeinterleaveAvx2(const int16_t* samples, size_t frame_count,
                                                      float* left, float* right) {
  size_t i = 0;
  for (; i + 8 <= frame_count; i += 8) {
    const __m256i frames = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + 2 * i));
    // Each 32-bit lane holds one frame: left in the low half, right in the high one.
    const __m256i lefts = _mm256_srai_epi32(_mm256_slli_epi32(frames, 16), 16);
    const __m256i rights = _mm256_srai_epi32(frames, 16);
    _mm256_storeu_ps(left + i, _mm256_cvtepi32_ps(lefts));
    _mm256_storeu_ps(right + i, _mm256_cvtepi32_ps(rights));
  }
  for (; i < frame_count; ++i) {
    left[i] = samples[2 * i];
    right[i] = samples[2 * i + 1];
  }
}

void Deinterleave(const int16_t* samples, size_t frame_count, float* left, float* right) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    DeinterleaveAvx2(samples, frame_count, left, right);
    return;
  }
  for (size_t i = 0; i < frame_count; ++i) {
    left[i] = samples[2 * i];
    right[i] = samples[2 * i + 1];
  }
}

}  // namespace

bool ResamplerPathSupported(ResamplerPath path) {
  switch (path) {
    case ResamplerPath::kAvx:
      return __builtin_cpu_supports("avx");
    case ResamplerPath::kAvx512:
      return __builtin_cpu_supports("avx512f");
    case ResamplerPath::kAuto:
    case ResamplerPath::kPlain:
      break;
  }
  return true;
}

void ForceResamplerPath(ResamplerPath path) {
  g_forced_path = ResamplerPathSupported(path) ? path : ResamplerPath::kAuto;
}

Resampler::Resampler(int output_rate_hz) : output_rate_hz_(output_rate_hz) {}

const char* Resampler::error() const {
  return ok() ? "no error" : "the output rate must be positive";
}

void Resampler::Start(int input_rate_hz) {
  input_rate_hz_ = input_rate_hz;
  phase_ = 0;
  row_ = 0;
  stream_inputs_ = 0;
  stream_outputs_ = 0;
  if (input_rate_hz == table_rate_hz_) {
    left_.assign(taps_ / 2 - 1, 0.0f);
    right_.assign(taps_ / 2 - 1, 0.0f);
    return;
  }
  table_rate_hz_ = input_rate_hz;
  const uint64_t common = std::gcd(uint64_t(input_rate_hz), uint64_t(output_rate_hz_));
  phases_ = uint64_t(output_rate_hz_) / common;
  step_ = uint64_t(input_rate_hz) / common;
  table_phases_ = std::min(phases_, kMaxPhases);

  // Converting down, the band is the output's and the filter widens with the ratio.
  const double ratio = std::min(1.0, double(output_rate_hz_) / input_rate_hz);
  const double cutoff = kCutoff * ratio;
  // The card's usual rate to 44.1 kHz has a filter designed for the card's band, shorter
  // than the windowed sinc for the same images (card_filter_44k.inc).
  const bool designed = input_rate_hz == kCardFilter44kInputHz &&
                        output_rate_hz_ == kCardFilter44kOutputHz &&
                        phases_ == uint64_t(kCardFilter44kPhases);
  const int half = designed ? kCardFilter44kHalfTaps
                            : (static_cast<int>(std::ceil(kHalfTapsUp / ratio)) + 7) / 8 * 8;
  taps_ = 2 * half;
  table_.assign((table_phases_ + 1) * taps_, 0.0f);
  const bool exact = table_phases_ == phases_;
  // Exact phases: how far the window moves on after the output of each row.
  advance_.assign(exact ? phases_ : 0, 0);
  for (uint64_t row = 0; row < advance_.size(); ++row) {
    advance_[row] = static_cast<uint32_t>((row * step_ % phases_ + step_) / phases_);
  }
  for (uint64_t row = 0; row <= table_phases_; ++row) {
    // Exact phases are stored in the order the outputs use them (output n has phase
    // n * step_ mod phases_), so the converter walks the table straight through.
    const uint64_t p = exact ? row * step_ % phases_ : row;
    const double fraction = double(p) / double(table_phases_);
    float* coefs = table_.data() + row * taps_;
    std::vector<double> kernel(taps_);
    double sum = 0;
    for (int k = 0; k < taps_; ++k) {
      if (designed) {
        // The prototype's sample at (k - (half - 1)) - p / phases input frames.
        const int m = std::abs(kCardFilter44kPhases * (k - (half - 1)) - static_cast<int>(p));
        kernel[k] = m < static_cast<int>(std::size(kCardFilter44k)) ? kCardFilter44k[m] : 0.0;
      } else {
        kernel[k] = Kernel(k - (half - 1) - fraction, cutoff, half);
      }
      sum += kernel[k];
    }
    // Each phase passes a constant exactly, so no phase adds a ripple at the output rate.
    for (int k = 0; k < taps_; ++k) coefs[k] = static_cast<float>(kernel[k] / sum);
  }
  BuildGroups();
  // Silence before the stream's first frame, as the first output's filter reaches back.
  left_.assign(half - 1, 0.0f);
  right_.assign(half - 1, 0.0f);
}

void Resampler::BuildGroups() {
  group_tables_.clear();
  group_class_of_.clear();
  group_advance_.clear();
  group_span_ = 0;
  if (table_phases_ != phases_) return;
  // The rows that start a group (output index a multiple of kGroupOutputs), each a class with
  // its own lane table; only where the tables stay small enough to be cache-resident.
  const uint64_t rows = phases_;
  const uint64_t classes = rows / std::gcd(rows, uint64_t{kGroupOutputs});
  // How far each of a group's outputs starts after the first, and the frames the group
  // reaches over.
  std::vector<std::array<uint32_t, kGroupOutputs>> offsets(classes);
  uint32_t span = 0;
  for (uint64_t c = 0; c < classes; ++c) {
    const uint64_t start = c * kGroupOutputs % rows;
    uint32_t offset = 0;
    for (int j = 0; j < kGroupOutputs; ++j) {
      offsets[c][static_cast<size_t>(j)] = offset;
      offset += advance_[(start + static_cast<uint64_t>(j)) % rows];
    }
    span = std::max<uint32_t>(span, offsets[c][kGroupOutputs - 1] + static_cast<uint32_t>(taps_));
  }
  span = (span + 1) / 2 * 2;  // the lanes take the frames in pairs
  constexpr size_t kMaxTableBytes = 32 * 1024;
  if (classes * span * kGroupOutputs * sizeof(float) > kMaxTableBytes) return;
  group_span_ = static_cast<int>(span);
  group_class_of_.assign(rows, -1);
  group_advance_.assign(classes, 0);
  // Each lane row is one 64-byte line: the storage starts on a line boundary.
  group_tables_.assign(classes * span * kGroupOutputs + kGroupOutputs, 0.0f);
  const auto misalignment = reinterpret_cast<uintptr_t>(group_tables_.data()) % 64;
  group_table_start_ = misalignment == 0 ? 0 : (64 - misalignment) / sizeof(float);
  for (uint64_t c = 0; c < classes; ++c) {
    const uint64_t start = c * kGroupOutputs % rows;
    group_class_of_[start] = static_cast<int32_t>(c);
    uint32_t moved = 0;
    for (int j = 0; j < kGroupOutputs; ++j) {
      const uint64_t row = (start + static_cast<uint64_t>(j)) % rows;
      moved += advance_[row];
      const float* coefs = table_.data() + row * static_cast<size_t>(taps_);
      float* lanes = group_tables_.data() + group_table_start_ + c * span * kGroupOutputs;
      for (int k = 0; k < taps_; ++k) {
        const size_t u = offsets[c][static_cast<size_t>(j)] + static_cast<size_t>(k);
        lanes[u * kGroupOutputs + static_cast<size_t>(j)] = coefs[k];
      }
    }
    group_advance_[c] = moved;
  }
}

void Resampler::Process(int input_rate_hz, const int16_t* samples, size_t frame_count,
                        std::vector<int16_t>& out) {
  if (!ok() || frame_count == 0 || input_rate_hz <= 0) return;
  if (input_rate_hz != input_rate_hz_) {
    // Ending the old rate's stream at the change gives each of its frames its old spacing,
    // so the output keeps time exactly across the change.
    if (input_rate_hz_ != 0) Finish(out);
    Start(input_rate_hz);
  }
  const size_t base = left_.size();
  left_.resize(base + frame_count);
  right_.resize(base + frame_count);
  Deinterleave(samples, frame_count, left_.data() + base, right_.data() + base);
  stream_inputs_ += frame_count;
  input_frames_ += frame_count;
  Produce(UINT64_MAX, out);
}

void Resampler::Finish(std::vector<int16_t>& out) {
  if (!ok() || input_rate_hz_ == 0) return;
  // Silence after the last frame lets the filter reach it; the stream ends with the output
  // frame at or before the input's end.
  left_.resize(left_.size() + taps_ / 2, 0.0f);
  right_.resize(right_.size() + taps_ / 2, 0.0f);
  Produce((stream_inputs_ * phases_ + step_ - 1) / step_, out);
  input_rate_hz_ = 0;
  left_.clear();
  right_.clear();
}

void Resampler::Produce(uint64_t limit, std::vector<int16_t>& out) {
  const size_t available = left_.size();
  const size_t taps = static_cast<size_t>(taps_);
  size_t head = 0;
  size_t base = out.size();
  const uint64_t room = available * phases_ / step_ + 2;
  const uint64_t wanted = std::min(room, limit - stream_outputs_);
  out.resize(base + 2 * wanted);
  uint64_t produced = 0;
  if (group_span_ > 0) {
    const GroupedRun run{group_tables_.data() + group_table_start_,
                         group_class_of_.data(),
                         group_advance_.data(),
                         table_.data(),
                         advance_.data(),
                         left_.data(),
                         right_.data(),
                         available,
                         phases_,
                         taps_,
                         group_span_,
                         limit != UINT64_MAX};
    produced = ChooseGroupedRun()(run, stream_outputs_, wanted, row_, head, out.data() + base);
    base += 2 * produced;
  } else if (table_phases_ == phases_) {
    const ExactRun run{table_.data(), advance_.data(), left_.data(), right_.data(),
                       available,     phases_,         taps_};
    produced = ChooseExactRun()(run, wanted, row_, head, out.data() + base);
    base += 2 * produced;
  } else {
    // Between table phases: the two nearest, blended by the distance.
    const DotPairFunction dot_pair = ChooseDotPair();
    for (; produced < wanted && head + taps <= available; ++produced) {
      const uint64_t scaled = phase_ * table_phases_;
      const uint64_t q = scaled / phases_;
      const float blend = float(scaled % phases_) / float(phases_);
      const Window a{table_.data() + q * taps, left_.data() + head, right_.data() + head};
      const Window b{table_.data() + (q + 1) * taps, left_.data() + head, right_.data() + head};
      StereoSum ends[2];
      dot_pair(a, b, taps_, ends);
      out[base] = ToSample(ends[0].left + blend * (ends[1].left - ends[0].left));
      out[base + 1] = ToSample(ends[0].right + blend * (ends[1].right - ends[0].right));
      base += 2;
      phase_ += step_;
      while (phase_ >= phases_) {
        phase_ -= phases_;
        ++head;
      }
    }
  }
  out.resize(base);
  stream_outputs_ += produced;
  output_frames_ += produced;
  // Keep only the history the next output reaches back into.
  const size_t keep_from = std::min(head, available);
  left_.erase(left_.begin(), left_.begin() + static_cast<std::ptrdiff_t>(keep_from));
  right_.erase(right_.begin(), right_.begin() + static_cast<std::ptrdiff_t>(keep_from));
}

}  // namespace host
