// Record 21: a sunset over the sea for the reflected text. Sky above the horizon at row
// 137 (where the letters ride), water below it (where their reflection moves), a low sun
// and its glitter path; colours 1..100, entry 0 black and unused. The sky and the sun
// stay darker than the orange letters (luma 0.5 and up) wherever the letters ride.
#include <cmath>

#include "forge/scenes/noise.h"
#include "forge/scenes/paint.h"
#include "forge/scenes/scenes.h"

namespace forge {

using namespace scenes;

namespace {

constexpr int kSky = 1, kSkyCount = 40;
constexpr int kSun = 41, kSunCount = 8;
constexpr int kSea = 49, kSeaCount = 32;
constexpr int kGlitter = 81, kGlitterCount = 16;
constexpr int kLand = 97, kLandCount = 4;
constexpr int kHorizon = 137;
constexpr float kSunX = 228, kSunY = 128, kSunRadius = 19;  // radius in rows

}  // namespace

void PaintWater(driver::PictureRecord& record) {
  record.pixels.fill(kSky);
  record.palette.fill(0);
  SetRamp(record, kSky, kSkyCount,
          {{0.0f, Hex(0x080620)},
           {0.3f, Hex(0x1e0e44)},
           {0.55f, Hex(0x521a5a)},
           {0.72f, Hex(0x862a58)},
           {0.86f, Hex(0xa83a4c)},
           {1.0f, Hex(0xbc4c44)}});
  // A deep red sun, darker than the orange letters that ride across it.
  SetRamp(record, kSun, kSunCount,
          {{0.0f, Hex(0x6a1024)}, {0.6f, Hex(0xa41c2c)}, {1.0f, Hex(0xd4442e)}});
  SetRamp(record, kSea, kSeaCount,
          {{0.0f, Hex(0x02030e)},
           {0.4f, Hex(0x0a0c2a)},
           {0.7f, Hex(0x2a1444)},
           {0.88f, Hex(0x6a2450)},
           {1.0f, Hex(0xb84a50)}});
  SetRamp(record, kGlitter, kGlitterCount,
          {{0.0f, Hex(0x8a2a2a)}, {0.5f, Hex(0xf08030)}, {1.0f, Hex(0xfff0b0)}});
  SetRamp(record, kLand, kLandCount, {{0.0f, Hex(0x04030c)}, {1.0f, Hex(0x1e1030)}});

  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      float fx = x + 0.5f, fy = y + 0.5f;
      float sdx = (fx - kSunX) / 1.2f, sdy = fy - kSunY;
      float sun_d = std::sqrt(sdx * sdx + sdy * sdy);
      uint8_t v;
      if (y < kHorizon) {
        float t = std::pow(fy / kHorizon, 1.6f) * 0.8f;
        t += 0.3f * std::exp(-std::fmax(0.0f, sun_d - kSunRadius) / 30.0f);
        // Thin dark cloud streaks, stretched wide.
        float cloud = Fbm(fx * 0.006f, fy * 0.07f, 5, 21);
        t -= 0.22f * Smoothstep(0.5f, 0.68f, cloud) * Smoothstep(30, 90, fy);
        v = RampDithered(kSky, kSkyCount, t, x, y);
        // The sun, cut by two thin bands of haze near its lower edge.
        bool band = (y >= 131 && y <= 132) || (y == 135);
        if (sun_d <= kSunRadius && !band) {
          v = RampDithered(kSun, kSunCount, 1.0f - std::pow(sun_d / kSunRadius, 2.0f), x, y);
        }
      } else {
        float below = fy - kHorizon;  // 0 at the horizon, 63 at the bottom
        float depth = 1.0f / (below + 1.5f);
        float wave =
            Fbm(fx * 0.03f * (0.3f + 2.5f * depth * 8), below * 0.35f + 1 / depth * 0.2f, 4, 33);
        float t = 0.75f * std::exp(-below / 14.0f) + 0.16f + 0.25f * (wave - 0.5f);
        // Long swells catch the glow of the sky.
        float swell = Fbm(fx * 0.012f, below * 0.55f + 3 / depth * 0.05f, 3, 37);
        t += 0.28f * Smoothstep(0.58f, 0.72f, swell) * std::exp(-below / 30.0f);
        v = RampDithered(kSea, kSeaCount, t, x, y);
        // Glitter: a path under the sun that widens towards the viewer.
        float half_width = 10 + below * 0.9f;
        float across = std::fabs(fx - kSunX) / half_width;
        // (Not in the horizon row itself: the letters' lowest row reaches it.)
        if (across < 1 && y > kHorizon) {
          float sparkle = Fbm(fx * 0.18f, below * 0.9f, 3, 47);
          float threshold = 0.52f + 0.28f * across * across + below * 0.002f;
          if (sparkle > threshold) {
            float k = Clamp01((sparkle - threshold) * 6 + 0.5f - 0.4f * across);
            v = RampDithered(kGlitter, kGlitterCount, k, x, y);
          }
        }
      }
      record.Pixel(x, y) = v;
    }
  }
  // A dark headland on the left horizon.
  for (int x = 0; x < 120; ++x) {
    float n = Fbm(x * 0.05f, 3.0f, 4, 55);
    int top =
        kHorizon - static_cast<int>(std::fmax(0.0f, (1 - x / 120.0f) * 18 * n + 2 - x / 40.0f));
    for (int y = top; y < kHorizon; ++y) {
      record.Pixel(x, y) = static_cast<uint8_t>(kLand + std::min(3, (y - top) < 1 ? 1 : 0));
    }
  }
}

}  // namespace forge
