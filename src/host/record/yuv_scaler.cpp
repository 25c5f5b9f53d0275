// Fixed-point BT.709: Y = 16 + 219 x (0.2126 R + 0.7152 G + 0.0722 B) / 255, and the colour
// differences scaled to 224 / 255 around 128, with 16 fraction bits and rounding.
#include "host/record/yuv_scaler.h"

#include <cstddef>
#include <cstring>

namespace host {
namespace {

constexpr double kKr = 0.2126;
constexpr double kKb = 0.0722;
constexpr double kKg = 1.0 - kKr - kKb;
constexpr double kLumaScale = 219.0 / 255.0;
constexpr double kChromaScale = 224.0 / 255.0;
constexpr int kFractionBits = 16;

constexpr int32_t Fixed(double value) {
  return static_cast<int32_t>(value * (1 << kFractionBits) + (value < 0 ? -0.5 : 0.5));
}

constexpr int32_t kYr = Fixed(kKr * kLumaScale);
constexpr int32_t kYg = Fixed(kKg * kLumaScale);
constexpr int32_t kYb = Fixed(kKb * kLumaScale);
constexpr int32_t kUr = Fixed(-kKr / (2 * (1 - kKb)) * kChromaScale);
constexpr int32_t kUg = Fixed(-kKg / (2 * (1 - kKb)) * kChromaScale);
constexpr int32_t kUb = Fixed(0.5 * kChromaScale);
constexpr int32_t kVr = Fixed(0.5 * kChromaScale);
constexpr int32_t kVg = Fixed(-kKg / (2 * (1 - kKr)) * kChromaScale);
constexpr int32_t kVb = Fixed(-kKb / (2 * (1 - kKr)) * kChromaScale);

// r, g, b are sums of 1 << sum_bits pixels' components.
inline uint8_t Component(int32_t offset, int32_t cr, int32_t cg, int32_t cb, int32_t r, int32_t g,
                         int32_t b, int sum_bits) {
  const int shift = kFractionBits + sum_bits;
  const int32_t value = (cr * r + cg * g + cb * b + (1 << (shift - 1))) >> shift;
  return static_cast<uint8_t>(offset + value);
}

inline int32_t Red(uint32_t rgb) {
  return static_cast<int32_t>((rgb >> 16) & 0xFF);
}
inline int32_t Green(uint32_t rgb) {
  return static_cast<int32_t>((rgb >> 8) & 0xFF);
}
inline int32_t Blue(uint32_t rgb) {
  return static_cast<int32_t>(rgb & 0xFF);
}

}  // namespace

Yuv Bt709FromRgb(uint32_t rgb) {
  const int32_t r = Red(rgb), g = Green(rgb), b = Blue(rgb);
  return Yuv{Component(16, kYr, kYg, kYb, r, g, b, 0), Component(128, kUr, kUg, kUb, r, g, b, 0),
             Component(128, kVr, kVg, kVb, r, g, b, 0)};
}

// Sums of colour differences are linear in the pixels, so a chroma sample (the 2x2 box's
// four pixels) is the sum of two horizontal pairs, one from each of its two source rows:
// each source row's pair sums are made once and the chroma rows only add two of them.
void YuvScaler::Scale(const uint32_t* source, int source_width, int source_height, int width,
                      int height, const YuvPlanes& planes) {
  maps_.Prepare(source_width, source_height, width, height);
  const size_t source_count =
      static_cast<size_t>(source_width) * static_cast<size_t>(source_height);
  luma_.resize(source_count);
  u_terms_.resize(source_count);
  v_terms_.resize(source_count);
  // Separate arrays (restrict) so that the compiler may vectorise the loops.
  const uint32_t* __restrict pixels = source;
  uint8_t* __restrict luma = luma_.data();
  int32_t* __restrict u_terms = u_terms_.data();
  int32_t* __restrict v_terms = v_terms_.data();
  for (size_t i = 0; i < source_count; ++i) {
    const uint32_t rgb = pixels[i];
    const int32_t r = Red(rgb), g = Green(rgb), b = Blue(rgb);
    luma[i] = Component(16, kYr, kYg, kYb, r, g, b, 0);
    u_terms[i] = kUr * r + kUg * g + kUb * b;
    v_terms[i] = kVr * r + kVg * g + kVb * b;
  }
  const int* columns = maps_.columns().data();
  const std::vector<int>& rows = maps_.rows();
  const int factor =
      width % source_width == 0 && width / source_width <= 8 ? width / source_width : 0;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = planes.y + static_cast<std::ptrdiff_t>(y) * planes.y_stride;
    if (y > 0 && rows[y] == rows[y - 1]) {
      std::memcpy(row, row - planes.y_stride, static_cast<size_t>(width));
      continue;
    }
    const uint8_t* line = luma_.data() + static_cast<size_t>(rows[y]) * source_width;
    if (factor > 0) {
      // A whole factor up to 8: each source pixel is one 8-byte store of its value, the
      // next store overwriting the excess; the last few, whose stores would run past the
      // row (into a bar or the next row), are written exactly.
      int sx = 0;
      for (; sx * factor + 8 <= width; ++sx) {
        const uint64_t repeated = line[sx] * 0x0101010101010101ULL;
        std::memcpy(row + static_cast<std::ptrdiff_t>(sx) * factor, &repeated, 8);
      }
      for (; sx < source_width; ++sx) {
        std::memset(row + static_cast<std::ptrdiff_t>(sx) * factor, line[sx],
                    static_cast<size_t>(factor));
      }
      continue;
    }
    for (int x = 0; x < width; ++x) row[x] = line[columns[x]];
  }
  const int chroma_width = width / 2;
  const size_t pair_count = static_cast<size_t>(chroma_width);
  // Two source rows' pair sums at a time: the chroma rows' source rows never go back.
  for (PairRow& pairs : pair_rows_) {
    pairs.source_row = -1;
    pairs.u.resize(pair_count);
    pairs.v.resize(pair_count);
  }
  // keep: the other row the chroma row needs, never the one replaced.
  auto pairs_of = [&](int source_row, const PairRow* keep) -> const PairRow& {
    for (const PairRow& pairs : pair_rows_) {
      if (pairs.source_row == source_row) return pairs;
    }
    const bool first_older = pair_rows_[0].source_row < pair_rows_[1].source_row;
    size_t slot = first_older ? 0 : 1;
    if (&pair_rows_[slot] == keep) slot ^= 1;
    PairRow& pairs = pair_rows_[slot];
    pairs.source_row = source_row;
    const size_t base = static_cast<size_t>(source_row) * static_cast<size_t>(source_width);
    const int32_t* u_line = u_terms_.data() + base;
    const int32_t* v_line = v_terms_.data() + base;
    for (int cx = 0; cx < chroma_width; ++cx) {
      const int left = columns[2 * cx], right = columns[2 * cx + 1];
      pairs.u[static_cast<size_t>(cx)] = u_line[left] + u_line[right];
      pairs.v[static_cast<size_t>(cx)] = v_line[left] + v_line[right];
    }
    return pairs;
  };
  constexpr int kShift = kFractionBits + 2;
  constexpr int32_t kRound = 1 << (kShift - 1);
  for (int cy = 0; cy < height / 2; ++cy) {
    uint8_t* u_row = planes.u + static_cast<std::ptrdiff_t>(cy) * planes.u_stride;
    uint8_t* v_row = planes.v + static_cast<std::ptrdiff_t>(cy) * planes.v_stride;
    const int top = rows[2 * cy], bottom = rows[2 * cy + 1];
    if (cy > 0 && top == rows[2 * cy - 2] && bottom == rows[2 * cy - 1]) {
      std::memcpy(u_row, u_row - planes.u_stride, static_cast<size_t>(chroma_width));
      std::memcpy(v_row, v_row - planes.v_stride, static_cast<size_t>(chroma_width));
      continue;
    }
    const PairRow& upper = pairs_of(top, nullptr);
    const PairRow& lower = pairs_of(bottom, &upper);
    const int32_t* __restrict upper_u = upper.u.data();
    const int32_t* __restrict upper_v = upper.v.data();
    const int32_t* __restrict lower_u = lower.u.data();
    const int32_t* __restrict lower_v = lower.v.data();
    uint8_t* __restrict u_out = u_row;
    uint8_t* __restrict v_out = v_row;
    for (int cx = 0; cx < chroma_width; ++cx) {
      u_out[cx] = static_cast<uint8_t>(128 + ((upper_u[cx] + lower_u[cx] + kRound) >> kShift));
    }
    for (int cx = 0; cx < chroma_width; ++cx) {
      v_out[cx] = static_cast<uint8_t>(128 + ((upper_v[cx] + lower_v[cx] + kRound) >> kShift));
    }
  }
}

}  // namespace host
