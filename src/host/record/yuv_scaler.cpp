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

void YuvScaler::Scale(const uint32_t* source, int source_width, int source_height, int width,
                      int height, const YuvPlanes& planes) {
  maps_.Prepare(source_width, source_height, width, height);
  luma_.resize(static_cast<size_t>(source_width) * static_cast<size_t>(source_height));
  const size_t source_count = luma_.size();
  for (size_t i = 0; i < source_count; ++i) {
    const uint32_t rgb = source[i];
    luma_[i] = Component(16, kYr, kYg, kYb, Red(rgb), Green(rgb), Blue(rgb), 0);
  }
  const int* columns = maps_.columns().data();
  const std::vector<int>& rows = maps_.rows();
  for (int y = 0; y < height; ++y) {
    uint8_t* row = planes.y + static_cast<std::ptrdiff_t>(y) * planes.y_stride;
    if (y > 0 && rows[y] == rows[y - 1]) {
      std::memcpy(row, row - planes.y_stride, static_cast<size_t>(width));
      continue;
    }
    const uint8_t* line = luma_.data() + static_cast<size_t>(rows[y]) * source_width;
    for (int x = 0; x < width; ++x) row[x] = line[columns[x]];
  }
  const int chroma_width = width / 2;
  for (int cy = 0; cy < height / 2; ++cy) {
    uint8_t* u_row = planes.u + static_cast<std::ptrdiff_t>(cy) * planes.u_stride;
    uint8_t* v_row = planes.v + static_cast<std::ptrdiff_t>(cy) * planes.v_stride;
    const int top = rows[2 * cy], bottom = rows[2 * cy + 1];
    if (cy > 0 && top == rows[2 * cy - 2] && bottom == rows[2 * cy - 1]) {
      std::memcpy(u_row, u_row - planes.u_stride, static_cast<size_t>(chroma_width));
      std::memcpy(v_row, v_row - planes.v_stride, static_cast<size_t>(chroma_width));
      continue;
    }
    const uint32_t* top_line = source + static_cast<size_t>(top) * source_width;
    const uint32_t* bottom_line = source + static_cast<size_t>(bottom) * source_width;
    for (int cx = 0; cx < chroma_width; ++cx) {
      const int left = columns[2 * cx], right = columns[2 * cx + 1];
      const uint32_t a = top_line[left], b = top_line[right];
      const uint32_t c = bottom_line[left], d = bottom_line[right];
      const int32_t r = Red(a) + Red(b) + Red(c) + Red(d);
      const int32_t g = Green(a) + Green(b) + Green(c) + Green(d);
      const int32_t bl = Blue(a) + Blue(b) + Blue(c) + Blue(d);
      u_row[cx] = Component(128, kUr, kUg, kUb, r, g, bl, 2);
      v_row[cx] = Component(128, kVr, kVg, kVb, r, g, bl, 2);
    }
  }
}

}  // namespace host
