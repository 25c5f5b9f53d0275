// Record 9: the dark room behind the dot sphere. A night sky (40..63) over a dim
// perspective floor grid (64..79) that fades into the distance, and a small moon in the
// five shades 143..147 up in the corner the dots never reach. Where the dots fly the
// picture stays dark and low in contrast, so even the dimmest green dot reads.
#include <cmath>

#include "forge/scenes/noise.h"
#include "forge/scenes/paint.h"
#include "forge/scenes/scenes.h"

namespace forge {

using namespace scenes;

namespace {

constexpr int kSky = 40, kSkyCount = 24;
constexpr int kFloor = 64, kFloorCount = 16;
constexpr int kMoon = 143, kMoonCount = 5;
constexpr float kHorizon = 104.0f;
constexpr float kMoonX = 293, kMoonY = 21, kMoonRadius = 13;  // radius in rows

// 1 on a grid line of the floor at screen point (sx, sy), 0 between lines.
float GridAt(float sx, float sy) {
  float below = sy - kHorizon;
  if (below <= 0) return 0;
  float depth = 60.0f / below;                 // distance along the floor
  float across = (sx - 160) * depth / 110.0f;  // sideways position
  float fz = depth - std::floor(depth), fx = across - std::floor(across);
  float line_z = fz < 0.06f ? 1.0f : 0.0f;
  float line_x = fx < 0.045f ? 1.0f : 0.0f;
  return std::fmax(line_z, line_x);
}

}  // namespace

void PaintDotSphereBackground(driver::PictureRecord& record) {
  record.pixels.fill(kSky);
  record.palette.fill(0);
  SetRamp(record, kSky, kSkyCount,
          {{0.0f, Hex(0x020208)},
           {0.35f, Hex(0x08081e)},
           {0.7f, Hex(0x1c0e34)},
           {0.9f, Hex(0x3a1a48)},
           {1.0f, Hex(0x6a3058)}});
  // The floor's brightest line is a muted violet, well under the bright dots' green.
  SetRamp(record, kFloor, kFloorCount,
          {{0.0f, Hex(0x030208)},
           {0.35f, Hex(0x120822)},
           {0.7f, Hex(0x2c1248)},
           {1.0f, Hex(0x5a2a78)}});
  SetRamp(record, kMoon, kMoonCount,
          {{0.0f, Hex(0x4a4a5e)}, {0.5f, Hex(0x9a98a4)}, {1.0f, Hex(0xe8e4d8)}});

  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      float fx = x + 0.5f, fy = y + 0.5f;
      float mdx = (fx - kMoonX) / 1.2f, mdy = fy - kMoonY;
      float moon_d = std::sqrt(mdx * mdx + mdy * mdy);
      if (fy < kHorizon) {
        float t = std::pow(fy / kHorizon, 2.2f) * 0.85f;
        t += 0.35f * std::exp(-(moon_d - kMoonRadius) / 16.0f) * (moon_d > kMoonRadius);
        t += 0.1f * (Fbm(fx * 0.012f, fy * 0.03f, 4, 3) - 0.5f) * Smoothstep(10, 90, fy);
        // Far mountains stand black against the glow, their crests caught in pink.
        float crest = kHorizon - 4 - 18 * std::pow(Fbm(fx * 0.014f, 5, 5, 13), 2.0f) * 1.6f;
        if (fy >= crest) {
          t = fy < crest + 1.2f ? 0.72f : 0.06f + 0.05f * (fy - crest) / (kHorizon - crest);
          record.Pixel(x, y) = RampDithered(kSky, kSkyCount, t, x, y);
          continue;
        }
        if (moon_d <= kMoonRadius + 0.5f) {
          // Lit from the upper left; dark maria from noise.
          float nx = mdx / kMoonRadius, ny = mdy / kMoonRadius;
          float nz = std::sqrt(std::fmax(0.0f, 1 - nx * nx - ny * ny));
          float light = Clamp01(0.35f + 0.65f * (-0.5f * nx - 0.45f * ny + 0.74f * nz));
          float maria = Fbm(nx * 3 + 4, ny * 3 + 1, 4, 9);
          light *= 1.0f - 0.45f * Smoothstep(0.45f, 0.62f, maria);
          record.Pixel(x, y) = RampDithered(kMoon, kMoonCount, light, x, y);
        } else {
          float star = Hash2(x, y, 77);
          if (star > 0.997f && fy < 80) t = std::fmax(t, 0.55f + (star - 0.997f) * 100);
          record.Pixel(x, y) = RampDithered(kSky, kSkyCount, t, x, y);
        }
        continue;
      }
      // Floor: a 4x4 supersampled grid, bright near the viewer, fading into a haze.
      float cover = 0;
      for (int s = 0; s < 16; ++s) cover += GridAt(x + (s % 4 + 0.5f) / 4, y + (s / 4 + 0.5f) / 4);
      cover /= 16;
      float below = fy - kHorizon;
      float near = Smoothstep(0, 96, below);
      float haze = 0.55f * std::exp(-below / 6.0f);
      float t = 0.08f + 0.12f * near + haze + cover * (0.35f + 0.6f * near) * (1 - haze);
      record.Pixel(x, y) = RampDithered(kFloor, kFloorCount, t, x, y);
    }
  }
}

}  // namespace forge
