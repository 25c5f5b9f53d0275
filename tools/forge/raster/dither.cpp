// Ramp index selection: nearest entry, ordered (Bayer) dithering between neighbouring
// entries, and Floyd-Steinberg error diffusion confined to a mask.
#include <algorithm>
#include <cmath>

#include "forge/raster/raster.h"

namespace forge::raster {

float Bayer4(int x, int y) {
  static constexpr int kMatrix[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return (kMatrix[y & 3][x & 3] + 0.5f) / 16.0f;
}

float Bayer8(int x, int y) {
  // The 8x8 matrix built from the 4x4 one: 4 * M4 + offset of the 2x2 quadrant.
  static constexpr int kQuadrant[2][2] = {{0, 2}, {3, 1}};
  const int m4 = static_cast<int>(Bayer4(x >> 1, y >> 1) * 16.0f);
  return (4 * m4 + kQuadrant[y & 1][x & 1] + 0.5f) / 64.0f;
}

uint8_t RampNearest(int first, int count, float t) {
  const int i = static_cast<int>(std::lround(std::clamp(t, 0.0f, 1.0f) * (count - 1)));
  return static_cast<uint8_t>(first + std::clamp(i, 0, count - 1));
}

uint8_t RampOrdered(int first, int count, float t, int x, int y) {
  const float pos = std::clamp(t, 0.0f, 1.0f) * (count - 1);
  int i = static_cast<int>(pos);
  if (pos - i > Bayer4(x, y)) ++i;
  return static_cast<uint8_t>(first + std::clamp(i, 0, count - 1));
}

void RampDiffused(const Field& t, int first, int count, driver::PictureRecord& record,
                  const Field* mask) {
  const int w = t.width, h = t.height;
  std::vector<float> cur(w + 2), nxt(w + 2);
  const auto in_mask = [&](int x, int y) { return !mask || mask->Get(x, y) > 0.5f; };
  for (int y = 0; y < h && y < driver::kPictureHeight; ++y) {
    std::fill(nxt.begin(), nxt.end(), 0.0f);
    for (int x = 0; x < w && x < driver::kPictureWidth; ++x) {
      if (!in_mask(x, y)) continue;
      const float want = std::clamp(t.at(x, y), 0.0f, 1.0f) * (count - 1) + cur[x + 1];
      const int i = std::clamp(static_cast<int>(std::lround(want)), 0, count - 1);
      record.Pixel(x, y) = static_cast<uint8_t>(first + i);
      const float err = want - i;
      // Error goes only to neighbours inside the mask; what cannot go is dropped.
      if (in_mask(x + 1, y)) cur[x + 2] += err * 7 / 16;
      if (in_mask(x - 1, y + 1)) nxt[x] += err * 3 / 16;
      if (in_mask(x, y + 1)) nxt[x + 1] += err * 5 / 16;
      if (in_mask(x + 1, y + 1)) nxt[x + 2] += err * 1 / 16;
    }
    std::swap(cur, nxt);
  }
}

}  // namespace forge::raster
