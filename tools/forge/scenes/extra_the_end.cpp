// Record 23: the end picture in the show's style. "THE END" in bevelled chrome (a height
// field from the letters' distance to their edge, lit and mirrored into a chrome ramp with
// a hard horizon) over a dusk sky with sunbeams and dark mountain ridges.
#include <algorithm>
#include <cmath>
#include <vector>

#include "forge/scenes/noise.h"
#include "forge/scenes/paint.h"
#include "forge/scenes/scenes.h"
#include "forge/scenes/text_mask.h"

namespace forge {

using namespace scenes;

namespace {

constexpr int kSky = 1, kSkyN = 48;         // 1..48
constexpr int kRidge = 49, kRidgeN = 24;    // 49..72
constexpr int kChrome = 73, kChromeN = 64;  // 73..136
constexpr int kEdge = 137;                  // the letters' dark outline
constexpr float kBevel = 4.5f;              // bevel width in pixels

// Chamfer distance (in pixels, rows weighted 1.2) from every inside pixel to the outside.
std::vector<float> InsideDistance(const Coverage& text) {
  const int w = text.width, h = text.height;
  std::vector<float> d(w * h);
  for (int i = 0; i < w * h; ++i) d[i] = text.value[i] >= 0.5f ? 1e6f : 0.0f;
  const float kH = 1.0f, kV = 1.2f, kD = std::sqrt(kH * kH + kV * kV);
  auto relax = [&](int x, int y, int dx, int dy, float cost) {
    int nx = x + dx, ny = y + dy;
    float other = (nx < 0 || ny < 0 || nx >= w || ny >= h) ? 0.0f : d[ny * w + nx];
    d[y * w + x] = std::min(d[y * w + x], other + cost);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (d[y * w + x] == 0) continue;
      relax(x, y, -1, 0, kH), relax(x, y, 0, -1, kV), relax(x, y, -1, -1, kD),
          relax(x, y, 1, -1, kD);
    }
  for (int y = h - 1; y >= 0; --y)
    for (int x = w - 1; x >= 0; --x) {
      if (d[y * w + x] == 0) continue;
      relax(x, y, 1, 0, kH), relax(x, y, 0, 1, kV), relax(x, y, 1, 1, kD), relax(x, y, -1, 1, kD);
    }
  return d;
}

}  // namespace

void PaintExtraTwo(driver::PictureRecord& record) {
  record.palette.fill(0);
  SetRamp(record, kSky, kSkyN,
          {{0.0f, Hex(0x0a0620)},
           {0.35f, Hex(0x3a1448)},
           {0.6f, Hex(0x9a2a48)},
           {0.82f, Hex(0xf07a3a)},
           {1.0f, Hex(0xffe0a0)}});
  SetRamp(record, kRidge, kRidgeN,
          {{0.0f, Hex(0x030208)}, {0.6f, Hex(0x24122e)}, {1.0f, Hex(0x5a2a48)}});
  SetRamp(record, kChrome, kChromeN,
          {{0.0f, Hex(0x0a1040)},
           {0.25f, Hex(0x3050b0)},
           {0.45f, Hex(0xa8c8ff)},
           {0.5f, Hex(0xffffff)},
           {0.52f, Hex(0x5a3010)},
           {0.7f, Hex(0xb07028)},
           {0.9f, Hex(0xffd070)},
           {1.0f, Hex(0xfff8e0)}});
  SetEntry(record, kEdge, Hex(0x05030a));

  // Sky: a sunset glow low in the middle, with faint beams from the sun behind the ridge.
  const float sun_x = 160, sun_y = 150;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      float fx = x + 0.5f, fy = y + 0.5f;
      float glow = std::exp(-std::hypot((fx - sun_x) / 1.2f, fy - sun_y) / 70.0f);
      float beam_angle = std::atan2(fy - sun_y, (fx - sun_x) / 1.2f);
      float beams = 0.5f + 0.5f * std::sin(beam_angle * 22 + 0.5f);
      float t = 0.12f + 0.45f * fy / 200 + 0.45f * glow + 0.08f * beams * glow;
      t += 0.06f * (Fbm(fx * 0.01f, fy * 0.05f, 4, 301) - 0.5f);
      record.Pixel(x, y) = RampDithered(kSky, kSkyN, t, x, y);
    }
  }
  // Ridges: three layers, nearer ones darker and lower.
  const float kBase[3] = {138, 156, 176}, kAmp[3] = {22, 18, 14},
              kScaleX[3] = {0.01f, 0.018f, 0.03f};
  for (int layer = 0; layer < 3; ++layer) {
    for (int x = 0; x < 320; ++x) {
      float n = Fbm(x * kScaleX[layer], layer * 3.0f, 5, 311 + layer);
      float top = kBase[layer] + (0.5f - n) * 2 * kAmp[layer];
      for (int y = std::max(0, static_cast<int>(top)); y < 200; ++y) {
        float rim = (y - top) < 1.5f ? 0.25f : 0.0f;
        float t = (0.75f - layer * 0.25f) - (y - top) * 0.012f + rim * (1 - layer * 0.4f);
        record.Pixel(x, y) = RampDithered(kRidge, kRidgeN, t, x, y);
      }
    }
  }

  Coverage text = RenderText(kSerifBold, "THE END", 46, 56, 320, 200, 160, 108);
  std::vector<float> depth = InsideDistance(text);
  int top = 200, bottom = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (text.At(x, y) >= 0.5f) top = std::min(top, y), bottom = std::max(bottom, y);
  auto height = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= 320 || y >= 200) return 0.0f;
    float d = std::min(depth[y * 320 + x], kBevel) / kBevel;
    return std::sqrt(d);
  };
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      float c = text.At(x, y);
      if (c < 0.5f) {
        // A dark rim and a drop shadow to the lower right make the letters stand off.
        if (c > 0.12f || text.At(x - 2, y - 2) >= 0.5f) record.Pixel(x, y) = kEdge;
        continue;
      }
      float gx = (height(x + 1, y) - height(x - 1, y)) / 2,
            gy = (height(x, y + 1) - height(x, y - 1)) / 2.4f;
      float nx = -gx * 2.2f, ny = -gy * 2.2f, nz = 1;
      float len = std::sqrt(nx * nx + ny * ny + nz * nz);
      nx /= len, ny /= len, nz /= len;
      // Mirror the environment: the chrome horizon runs across the letters' middle, bent
      // by the bevel; light from the upper left adds a sheen.
      float k = static_cast<float>(y - top) / std::max(1, bottom - top);
      float env = 0.12f + 0.8f * k + 0.55f * ny;
      float light = std::pow(std::fmax(0.0f, -0.6f * nx - 0.6f * ny + 0.5f * nz), 8.0f);
      env = Clamp01(env) * (1 - 0.5f * light);
      uint8_t v = RampDithered(kChrome, kChromeN, env, x, y);
      if (light > 0.55f) v = static_cast<uint8_t>(kChrome + kChromeN / 2);  // white glint
      record.Pixel(x, y) = v;
    }
  }
}

}  // namespace forge
