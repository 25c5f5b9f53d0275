// Base sizes, the letterbox, the CPU scaler's taps and rows, and the crt filter's lines.
#include "host/window/display_layout.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {
namespace {

constexpr PictureSize kFourThreeBase{320, 240};
constexpr PictureSize kOpeningSquareBase{320, 200};
// Window pixels per scanline from which a double-scanned frame shows all its scanlines.
constexpr int kPixelsPerScanline = 3;
// Pixels per beam line below which the gaps start to fade, and where they are gone.
constexpr float kFullGapPixels = 2.5f;
constexpr float kNoGapPixels = 1.5f;

int RoundedQuotient(int64_t numerator, int64_t denominator) {
  return static_cast<int>((numerator + denominator / 2) / denominator);
}

// 0x00RRGGBB with each channel in a 16-bit lane of its own (blue, red, green from the
// bottom), so one multiply weighs all three.
uint64_t Spread(uint32_t rgb) {
  return (rgb & 0xFF00FFu) | (static_cast<uint64_t>((rgb >> 8) & 0xFFu) << 32);
}
uint32_t Gather(uint64_t lanes) {
  return static_cast<uint32_t>(lanes & 0xFF00FFu) | static_cast<uint32_t>((lanes >> 24) & 0xFF00u);
}

// a and b mixed by w / 256 per channel; a lane holds at most 255 * 256, so none carries.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  const uint64_t mixed = (Spread(a) * (256 - w) + Spread(b) * w) >> 8;
  return Gather(mixed & 0x000000FF00FF00FFull);
}

#if defined(__SSE2__)
// Words up to the next 16-byte boundary of out (at most count): streaming stores want it.
size_t UnalignedHead(const uint32_t* out, size_t count) {
  const size_t misaligned = (reinterpret_cast<uintptr_t>(out) & 15u) / sizeof(uint32_t);
  return std::min(count, misaligned == 0 ? 0 : 4 - misaligned);
}
#endif

// Two whole rows mixed by one weight: most of a sharp picture's mixing. Four pixels at a
// time as 16-bit lanes where SSE2 is there (every x86-64), with the same arithmetic as Mix.
// The window's rows are written with streaming stores: they are read next by the display,
// not by us, and a picture is larger than the caches, so reading each line in before
// overwriting it would only double the memory traffic (see ScaleWithTaps's fence).
void MixRows(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, size_t count) {
  size_t x = 0;
#if defined(__SSE2__)
  for (const size_t head = UnalignedHead(out, count); x < head; ++x) out[x] = Mix(a[x], b[x], w);
  const __m128i weight_b = _mm_set1_epi16(static_cast<short>(w));
  const __m128i weight_a = _mm_set1_epi16(static_cast<short>(256 - w));
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= count; x += 4) {
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    const __m128i low =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), weight_a),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), weight_b)),
                       8);
    const __m128i high =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), weight_a),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), weight_b)),
                       8);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
  }
#endif
  for (; x < count; ++x) out[x] = Mix(a[x], b[x], w);
}

// A scaled row into the window, with streaming stores as MixRows.
void CopyRow(const uint32_t* row, size_t count, uint32_t* out) {
  size_t x = 0;
#if defined(__SSE2__)
  for (const size_t head = UnalignedHead(out, count); x < head; ++x) out[x] = row[x];
  for (; x + 4 <= count; x += 4) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
  }
#endif
  for (; x < count; ++x) out[x] = row[x];
}

// Each of count pixels repeated factor times: a whole-number enlargement across, the
// default window's case (320 pixels to 960), without a table lookup per pixel.
// Four pixels at a time where SSE2 is there: each group of four output words is one shuffle
// of the four source words.
template <int kFactor>
void RepeatPixels(const uint32_t* row, size_t count, uint32_t* out) {
  size_t x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= count; x += 4, out += 4 * kFactor) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    __m128i* to = reinterpret_cast<__m128i*>(out);
    if constexpr (kFactor == 2) {
      _mm_storeu_si128(to, _mm_unpacklo_epi32(p, p));      // a a b b
      _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(p, p));  // c c d d
    } else if constexpr (kFactor == 3) {
      _mm_storeu_si128(to, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 0, 0)));      // a a a b
      _mm_storeu_si128(to + 1, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 1, 1)));  // b b c c
      _mm_storeu_si128(to + 2, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 2)));  // c d d d
    } else {
      static_assert(kFactor == 4);
      _mm_storeu_si128(to, _mm_shuffle_epi32(p, _MM_SHUFFLE(0, 0, 0, 0)));
      _mm_storeu_si128(to + 1, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 1, 1, 1)));
      _mm_storeu_si128(to + 2, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 2, 2)));
      _mm_storeu_si128(to + 3, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 3)));
    }
  }
#endif
  for (; x < count; ++x, out += kFactor) {
    for (int i = 0; i < kFactor; ++i) out[i] = row[x];
  }
}

// The whole factor the columns enlarge a source_width row by, or 0 when they do anything else.
int WholeFactor(const std::vector<ScaleTap>& columns, int source_width) {
  if (source_width <= 0 || columns.size() % static_cast<size_t>(source_width) != 0) return 0;
  const size_t factor = columns.size() / static_cast<size_t>(source_width);
  for (size_t x = 0; x < columns.size(); ++x) {
    if (columns[x].next_weight != 0 || static_cast<size_t>(columns[x].index) != x / factor) {
      return 0;
    }
  }
  return static_cast<int>(factor);
}

// One source row through the column taps. whole_factor from WholeFactor; flat when no column
// mixes (nearest), which leaves a plain gather.
void ScaleRow(const uint32_t* row, int source_width, const std::vector<ScaleTap>& columns,
              int whole_factor, bool flat, uint32_t* out) {
  const size_t count = columns.size();
  const size_t width = static_cast<size_t>(source_width);
  switch (whole_factor) {
    case 1:
      std::copy_n(row, count, out);
      return;
    case 2:
      return RepeatPixels<2>(row, width, out);
    case 3:
      return RepeatPixels<3>(row, width, out);
    case 4:
      return RepeatPixels<4>(row, width, out);
    default:
      break;
  }
  if (flat) {
    for (size_t x = 0; x < count; ++x) out[x] = row[columns[x].index];
    return;
  }
  for (size_t x = 0; x < count; ++x) {
    const ScaleTap tap = columns[x];
    const uint32_t here = row[tap.index];
    out[x] = tap.next_weight == 0 ? here : Mix(here, row[tap.index + 1], tap.next_weight);
  }
}

}  // namespace

bool IsDoubleScanned(int frame_width, int frame_height) {
  return frame_height > frame_width;
}

PictureSize BaseSize(Aspect aspect, int frame_width, int frame_height) {
  if (aspect == Aspect::kFourThree || frame_width <= 0 || frame_height <= 0) {
    return kFourThreeBase;
  }
  if (IsDoubleScanned(frame_width, frame_height)) return {frame_width, frame_height / 2};
  return {frame_width, frame_height};
}

PictureSize OpeningWindowSize(Aspect aspect, int scale) {
  const PictureSize base = MinimumWindowSize(aspect);
  return {base.width * scale, base.height * scale};
}

int FittingScale(Aspect aspect, int scale, int usable_width, int usable_height) {
  if (usable_width <= 0 || usable_height <= 0) return scale;
  const PictureSize base = MinimumWindowSize(aspect);
  int fitting = scale;
  while (fitting > 1 && (base.width * fitting + kDecorationWidth > usable_width ||
                         base.height * fitting + kDecorationHeight > usable_height)) {
    --fitting;
  }
  return fitting;
}

PictureSize MinimumWindowSize(Aspect aspect) {
  return aspect == Aspect::kFourThree ? kFourThreeBase : kOpeningSquareBase;
}

DisplayLayout ComputeDisplayLayout(int output_width, int output_height, int frame_width,
                                   int frame_height, Aspect aspect, bool whole_multiples) {
  DisplayLayout layout;
  if (output_width <= 0 || output_height <= 0) return layout;
  const PictureSize base = BaseSize(aspect, frame_width, frame_height);
  const int multiple = std::min(output_width / base.width, output_height / base.height);
  if (whole_multiples && multiple >= 1) {
    layout.width = base.width * multiple;
    layout.height = base.height * multiple;
  } else if (static_cast<int64_t>(output_width) * base.height >=
             static_cast<int64_t>(output_height) * base.width) {
    // Wider than the picture: bars left and right.
    layout.height = output_height;
    layout.width =
        std::min(output_width,
                 RoundedQuotient(static_cast<int64_t>(output_height) * base.width, base.height));
  } else {
    // Taller: bars above and below.
    layout.width = output_width;
    layout.height =
        std::min(output_height,
                 RoundedQuotient(static_cast<int64_t>(output_width) * base.height, base.width));
  }
  layout.x = (output_width - layout.width) / 2;
  layout.y = (output_height - layout.height) / 2;
  return layout;
}

void ComputeScaleTaps(int source, int target, Filter filter, std::vector<ScaleTap>& taps) {
  taps.assign(static_cast<size_t>(std::max(target, 0)), ScaleTap{});
  if (source <= 0 || target <= 0) return;
  for (int p = 0; p < target; ++p) {
    ScaleTap& tap = taps[static_cast<size_t>(p)];
    if (filter == Filter::kNearest) {
      tap.index = static_cast<int>((2 * static_cast<int64_t>(p) + 1) * source / (2 * target));
    } else if (target >= source) {
      // In units of 1 / target texels the pixel spans [p * source, (p + 1) * source).
      const int64_t end = (static_cast<int64_t>(p) + 1) * source;
      tap.index = static_cast<int>(static_cast<int64_t>(p) * source / target);
      const int64_t seam = (static_cast<int64_t>(tap.index) + 1) * target;
      if (end > seam) {
        tap.next_weight = static_cast<int>(((end - seam) * 256 + source / 2) / source);
      }
    } else {
      // Bilinear at the pixel's centre, (p + 0.5) * source / target - 0.5 texels, in units of
      // 1 / (2 * target) texels.
      const int64_t centre = (2 * static_cast<int64_t>(p) + 1) * source - target;
      const int64_t unit = 2 * static_cast<int64_t>(target);
      tap.index = static_cast<int>(centre / unit);
      tap.next_weight = static_cast<int>(((centre % unit) * 256 + unit / 2) / unit);
    }
    if (tap.index >= source - 1) {
      tap.index = source - 1;
      tap.next_weight = 0;
    }
  }
}

void ScaleWithTaps(const uint32_t* source, int source_width, const std::vector<ScaleTap>& columns,
                   const std::vector<ScaleTap>& rows, uint32_t* out, int out_pitch,
                   std::vector<uint32_t>& row_a, std::vector<uint32_t>& row_b,
                   const std::vector<uint8_t>* changed_rows) {
  const size_t width = columns.size();
  row_a.resize(width);
  row_b.resize(width);
  const bool flat = std::all_of(columns.begin(), columns.end(),
                                [](const ScaleTap& tap) { return tap.next_weight == 0; });
  const int whole_factor = WholeFactor(columns, source_width);
  // Each source row is scaled across once and kept while output rows still need it.
  int held_a = -1, held_b = -1;
  auto scaled = [&](int index, std::vector<uint32_t>& into, int& held) {
    if (held != index) {
      ScaleRow(source + static_cast<size_t>(index) * source_width, source_width, columns,
               whole_factor, flat, into.data());
      held = index;
    }
    return into.data();
  };
  for (size_t y = 0; y < rows.size(); ++y) {
    const ScaleTap tap = rows[y];
    if (changed_rows != nullptr && !ShowsChangedRow(tap, *changed_rows)) continue;
    uint32_t* line = out + y * static_cast<size_t>(out_pitch);
    // Row index goes to whichever buffer already holds it (or the one not needed next).
    const bool in_b = held_b == tap.index;
    const uint32_t* here =
        in_b ? scaled(tap.index, row_b, held_b) : scaled(tap.index, row_a, held_a);
    if (tap.next_weight == 0) {
      CopyRow(here, width, line);
      continue;
    }
    const uint32_t* next =
        in_b ? scaled(tap.index + 1, row_a, held_a) : scaled(tap.index + 1, row_b, held_b);
    MixRows(here, next, static_cast<uint32_t>(tap.next_weight), line, width);
  }
#if defined(__SSE2__)
  // The streaming stores are done before anyone reads the picture.
  _mm_sfence();
#endif
}

Scanlines ComputeScanlines(int frame_width, int frame_height, int picture_height) {
  Scanlines lines;
  if (frame_height <= 0 || picture_height <= 0) return lines;
  lines.line_count = frame_height;
  if (IsDoubleScanned(frame_width, frame_height) &&
      picture_height < frame_height * kPixelsPerScanline) {
    lines.line_count = frame_height / 2;
  }
  const float pixels_per_line = static_cast<float>(picture_height) / lines.line_count;
  lines.strength =
      std::clamp((pixels_per_line - kNoGapPixels) / (kFullGapPixels - kNoGapPixels), 0.0f, 1.0f);
  return lines;
}

}  // namespace host
