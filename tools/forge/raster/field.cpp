// Float fields: sampling, per-pixel set operations, blur, shifting and downsampling.
#include <algorithm>
#include <cmath>

#include "forge/raster/raster.h"

namespace forge::raster {

// Samples, combines, blurs, moves and shrinks grids of floats, each operation returning a new
// field and leaving its inputs alone. Reads through Get see 0 beyond the border, so Sample and
// Shift fade or fill with 0 there, while Blur repeats the border value instead. Blur builds its
// two-dimensional effect from BoxLine, run over the rows and then the columns of its own copy.
float Field::Sample(float x, float y) const {
  // Floor, not a cast, keeps the weights in 0..1 left of zero: x = -0.25 gives cell -1 and tx =
  // 0.75.
  const float fx = std::floor(x), fy = std::floor(y);
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const float tx = x - fx, ty = y - fy;
  const float top = Get(x0, y0) * (1 - tx) + Get(x0 + 1, y0) * tx;
  const float bottom = Get(x0, y0 + 1) * (1 - tx) + Get(x0 + 1, y0 + 1) * tx;
  return top * (1 - ty) + bottom * ty;
}

namespace {

// Pairs values by flat index and takes its size from a, so b must have the same dimensions.
template <typename Op>
Field Combine(const Field& a, const Field& b, Op op) {
  Field out(a.width, a.height);
  for (size_t i = 0; i < out.value.size(); ++i) out.value[i] = op(a.value[i], b.value[i]);
  return out;
}

// One box pass of 2 * radius + 1 taps along a line of n values at stride `stride`;
// samples beyond the ends repeat the end value.
void BoxLine(float* line, int n, int stride, int radius, std::vector<float>& scratch) {
  // The line is overwritten as the window moves, so the sums read from this copy.
  scratch.resize(n);
  for (int i = 0; i < n; ++i) scratch[i] = line[i * stride];
  const float norm = 1.0f / (2 * radius + 1);
  float sum = 0;
  for (int k = -radius; k <= radius; ++k) sum += scratch[std::clamp(k, 0, n - 1)];
  for (int i = 0; i < n; ++i) {
    line[i * stride] = sum * norm;
    sum += scratch[std::min(i + radius + 1, n - 1)] - scratch[std::max(i - radius, 0)];
  }
}

}  // namespace

Field Union(const Field& a, const Field& b) {
  return Combine(a, b, [](float p, float q) { return std::max(p, q); });
}
Field Intersect(const Field& a, const Field& b) {
  return Combine(a, b, [](float p, float q) { return std::min(p, q); });
}
Field Subtract(const Field& a, const Field& b) {
  return Combine(a, b, [](float p, float q) { return p * (1 - q); });
}

Field Blur(const Field& f, int radius, int passes) {
  Field out = f;
  if (radius <= 0) return out;
  std::vector<float> scratch;
  for (int p = 0; p < passes; ++p) {
    for (int y = 0; y < out.height; ++y) BoxLine(&out.at(0, y), out.width, 1, radius, scratch);
    for (int x = 0; x < out.width; ++x)
      BoxLine(&out.at(x, 0), out.height, out.width, radius, scratch);
  }
  return out;
}

Field Shift(const Field& f, int dx, int dy) {
  Field out(f.width, f.height);
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) out.at(x, y) = f.Get(x - dx, y - dy);
  }
  return out;
}

Field Downsample(const Field& f, int factor) {
  // Leftover columns and rows are not read: 10 x 10 by 4 gives 2 x 2.
  Field out(f.width / factor, f.height / factor);
  const float norm = 1.0f / static_cast<float>(factor * factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      float sum = 0;
      for (int j = 0; j < factor; ++j) {
        for (int i = 0; i < factor; ++i) sum += f.at(x * factor + i, y * factor + j);
      }
      out.at(x, y) = sum * norm;
    }
  }
  return out;
}

}  // namespace forge::raster
