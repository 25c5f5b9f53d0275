// Record 11: deep space behind the particle text. A nebula in three hue ramps with a
// calm dark lane across rows 81..94 (where the text lies), stars of several sizes and a
// ringed planet low on the right; colours 0..252 (253 and 254 belong to the text).
#include <cmath>

#include "forge/scenes/noise.h"
#include "forge/scenes/paint.h"
#include "forge/scenes/scenes.h"

namespace forge {

using namespace scenes;

namespace {

constexpr int kStar = 1, kStarCount = 16;
constexpr int kNebula = 17, kNebulaCount = 32, kNebulaHues = 3;      // 17..112
constexpr int kPlanet = 113, kPlanetCount = 40;                      // 113..152
constexpr int kRing = 153, kRingCount = 32;                          // 153..184
constexpr float kPlanetX = 252, kPlanetY = 176, kPlanetRadius = 46;  // radius in rows
constexpr float kRingTilt = -0.26f;

// Ring-plane coordinates of a screen point: radius in planet radii and whether the ring
// passes in front of the planet there.
void RingCoords(float fx, float fy, float* radius, bool* front) {
  float dx = (fx - kPlanetX) / 1.2f, dy = fy - kPlanetY;
  float c = std::cos(kRingTilt), s = std::sin(kRingTilt);
  float u = dx * c - dy * s, w = (dx * s + dy * c) / 0.22f;
  *radius = std::sqrt(u * u + w * w) / kPlanetRadius;
  *front = w > 0;
}

float RingDensity(float radius) {
  if (radius < 1.35f || radius > 2.05f) return 0;
  float bands = 0.55f + 0.45f * std::sin(radius * 38.0f) * std::sin(radius * 11.0f);
  float gap = radius > 1.78f && radius < 1.86f ? 0.1f : 1.0f;
  return bands * gap * Smoothstep(1.35f, 1.45f, radius) * Smoothstep(2.05f, 1.95f, radius);
}

}  // namespace

void PaintSpaceScene(driver::PictureRecord& record) {
  record.pixels.fill(0);
  record.palette.fill(0);
  SetRamp(record, kStar, kStarCount,
          {{0.0f, Hex(0x20243a)}, {0.6f, Hex(0x9aa8d0)}, {1.0f, Hex(0xffffff)}});
  SetRamp(record, kNebula, kNebulaCount,
          {{0.0f, Hex(0x010108)},
           {0.4f, Hex(0x0c1450)},
           {0.75f, Hex(0x3a5ab0)},
           {1.0f, Hex(0xb8d0ff)}});
  SetRamp(record, kNebula + kNebulaCount, kNebulaCount,
          {{0.0f, Hex(0x020108)},
           {0.4f, Hex(0x300c48)},
           {0.75f, Hex(0x9a2a88)},
           {1.0f, Hex(0xffb0e0)}});
  SetRamp(record, kNebula + 2 * kNebulaCount, kNebulaCount,
          {{0.0f, Hex(0x030104)},
           {0.4f, Hex(0x3a0c18)},
           {0.75f, Hex(0xb8402a)},
           {1.0f, Hex(0xffd8a0)}});
  SetRamp(record, kPlanet, kPlanetCount,
          {{0.0f, Hex(0x050308)},
           {0.3f, Hex(0x3a2418)},
           {0.65f, Hex(0xa8703e)},
           {1.0f, Hex(0xfff0c8)}});
  SetRamp(record, kRing, kRingCount,
          {{0.0f, Hex(0x0a0a10)}, {0.5f, Hex(0x6a6478)}, {1.0f, Hex(0xe8e0f0)}});

  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      float fx = x + 0.5f, fy = y + 0.5f;
      // Nebula: billowing density, a hue field choosing among the three ramps.
      float density = Fbm(fx * 0.009f, fy * 0.013f, 6, 101);
      float wisps = Fbm(fx * 0.03f + density * 3, fy * 0.04f, 4, 131);
      float lane_y = 88 + 4 * std::sin(fx * 0.017f) + 6 * (Fbm(fx * 0.02f, 7, 3, 141) - 0.5f);
      float lane = 1.0f - 0.9f * std::exp(-std::pow((fy - lane_y) / 22.0f, 2.0f));
      float t = Clamp01((density - 0.3f) * 2.2f) * (0.5f + 0.8f * wisps) * lane;
      t = std::pow(t, 1.5f) * 1.3f;
      float hue =
          Clamp01(Fbm(fx * 0.006f + 9, fy * 0.006f, 3, 151) * 3.2f - 0.6f) * (kNebulaHues - 1);
      int ramp = static_cast<int>(hue);
      if (ramp < kNebulaHues - 1 && hue - ramp > Bayer4(x + 1, y + 2)) ++ramp;
      uint8_t v = RampDithered(kNebula + ramp * kNebulaCount, kNebulaCount, t, x, y);

      // Planet body, lit from the upper left, with soft latitude bands.
      float pdx = (fx - kPlanetX) / 1.2f, pdy = fy - kPlanetY;
      float pd = std::sqrt(pdx * pdx + pdy * pdy) / kPlanetRadius;
      float ring_r;
      bool ring_front;
      RingCoords(fx, fy, &ring_r, &ring_front);
      if (pd < 1.0f) {
        float nx = pdx / kPlanetRadius, ny = pdy / kPlanetRadius;
        float nz = std::sqrt(std::fmax(0.0f, 1 - nx * nx - ny * ny));
        float light = Clamp01(-0.62f * nx - 0.5f * ny + 0.6f * nz);
        float lat = ny * std::cos(kRingTilt) + nx * std::sin(kRingTilt);
        float bands = 0.8f + 0.2f * std::sin(lat * 14 + Fbm(nx * 4, lat * 9, 3, 171) * 3);
        float shade = light * bands;
        shade += 0.08f * Smoothstep(0.85f, 1.0f, pd) * light;  // a hint of atmosphere
        v = RampDithered(kPlanet, kPlanetCount, shade, x, y);
      }
      float ring = RingDensity(ring_r);
      if (ring > 0 && (pd >= 1.0f || ring_front)) {
        float lit = 0.25f + 0.75f * ring;
        v = RampDithered(kRing, kRingCount, lit * (0.6f + 0.4f * Smoothstep(300, 200, fx)), x, y);
      }
      record.Pixel(x, y) = v;
    }
  }

  // Stars: many faint single pixels, fewer bright ones, a handful with glints; none in
  // the text lane and none on the planet.
  for (int i = 0; i < 700; ++i) {
    int x = static_cast<int>(Hash2(i, 1, 901) * 320), y = static_cast<int>(Hash2(i, 2, 901) * 200);
    if (y >= 78 && y <= 97) continue;
    float pdx = (x - kPlanetX) / 1.2f, pdy = y - kPlanetY;
    if (std::sqrt(pdx * pdx + pdy * pdy) < kPlanetRadius * 2.3f) continue;
    float b = Hash2(i, 3, 901);
    b = b * b * b;
    record.Pixel(x, y) = RampNearest(kStar, kStarCount, 0.15f + 0.85f * b);
    if (b > 0.62f) {
      uint8_t arm = RampNearest(kStar, kStarCount, 0.3f + 0.5f * b);
      const int kArms[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& a : kArms) {
        int ax = x + a[0], ay = y + a[1];
        if (ax >= 0 && ax < 320 && ay >= 0 && ay < 200 && !(ay >= 78 && ay <= 97))
          record.Pixel(ax, ay) = arm;
      }
      if (b > 0.9f) {
        uint8_t glint = RampNearest(kStar, kStarCount, 0.3f);
        const int kGlints[4][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
        for (const auto& a : kGlints) {
          int ax = x + a[0], ay = y + a[1];
          if (ax >= 0 && ax < 320 && ay >= 0 && ay < 200 && !(ay >= 78 && ay <= 97))
            record.Pixel(ax, ay) = glint;
        }
      }
    }
  }
}

}  // namespace forge
