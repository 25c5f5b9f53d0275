// Record 18, the picture behind the waving flag: a frozen harbour at dusk, snowy
// mountains over still water that mirrors the afterglow, and a flagpole on the quay at
// the left. The flag's top-left corner swings over columns 70..90 and rows 38..102, so
// the pole stands at column 80, the middle of that swing, and rises above row 38: the
// flag's hoist edge stays on the pole, and the flag, drawn over the picture, covers it
// where it hangs in front. Entries 2, 3 and 4 stay black and unused (the part paints the
// flag with them) and colour 255 is never used (the loader skips it).
#include <algorithm>
#include <cmath>

#include "forge/pictures/pictures.h"
#include "forge/pictures/relief.h"

namespace forge::pictures {

using namespace forge::raster;

namespace {

constexpr int kHorizon = 132;  // the waterline
struct Ramp {
  int first, count;
};
constexpr Ramp kSky{5, 64}, kFar{69, 24}, kRock{93, 24}, kSnow{117, 32}, kWater{149, 48},
    kQuay{197, 28}, kPole{225, 24};  // the pole: 225..248 (also the houses' wood)

constexpr Stop kSkyStops[] = {{0.00f, Hex(0x05061c)}, {0.35f, Hex(0x1c1a4a)},
                              {0.62f, Hex(0x5a3a78)}, {0.82f, Hex(0xc06a84)},
                              {0.94f, Hex(0xf6a878)}, {1.00f, Hex(0xffd8a0)}};

constexpr Stop kPoleStops[] = {
    {0, Hex(0x080604)}, {0.5f, Hex(0x6a5030)}, {0.85f, Hex(0xe0b060)}, {1, Hex(0xffffe0)}};

float SkyT(float y) {
  return std::clamp(y / kHorizon, 0.0f, 1.0f);
}

// A mountain: a jagged peak between its top and the waterline, split by a spine into a
// face lit by the afterglow (left) and one in shadow (right).
struct Peak {
  float cx, top, half_width;
  uint32_t seed;
};
constexpr Peak kFarPeaks[] = {
    {120, 88, 60, 11}, {175, 80, 55, 12}, {225, 92, 50, 13}, {150, 96, 40, 14}};
constexpr Peak kNearPeaks[] = {
    {28, 26, 120, 21}, {104, 64, 64, 22}, {298, 20, 118, 23}, {236, 70, 56, 24}};

// Where pixel (x, y) lies on the peak: -1 outside, else the side (0 lit, 1 shadow), how
// far down (0 top .. 1 base) and how far across its face.
int OnPeak(const Peak& p, float x, float y, float& frac, float& across) {
  if (y < p.top || y >= kHorizon) return -1;
  frac = (y - p.top) / (kHorizon - p.top);
  // Slow shoulders break the straight flanks; the ridgelines stay crisp and clean.
  const float jag_l = 0.4f * (ValueFbm(y / 24.0f, 1, 2, p.seed) - 0.5f);
  const float jag_r = 0.4f * (ValueFbm(y / 24.0f, 5, 2, p.seed) - 0.5f);
  const float spread = std::pow(frac, 0.85f);
  const float left = p.cx - p.half_width * spread * (1 + jag_l);
  const float right = p.cx + p.half_width * spread * (1 + jag_r);
  if (x < left || x > right) return -1;
  const float spine =
      p.cx + p.half_width * 0.3f * frac * (ValueFbm(y / 20.0f, 9, 2, p.seed) - 0.3f);
  // Across the face: 0 at its outer flank, 1 at the spine.
  across = x < spine ? (x - left) / std::max(1.0f, spine - left)
                     : (right - x) / std::max(1.0f, right - spine);
  return x < spine ? 0 : 1;
}

uint8_t At(Ramp r, float t, int x, int y) {
  return RampOrdered(r.first, r.count, t, x, y);
}

}  // namespace

void PaintFlagBackground(driver::PictureRecord& record) {
  record.palette.fill(0);
  SetRamp(record, kSky.first, kSky.count, kSkyStops);
  SetRamp(record, kFar.first, kFar.count, {{0, Hex(0x241e46)}, {1, Hex(0x8a76a8)}});
  SetRamp(record, kRock.first, kRock.count,
          {{0, Hex(0x141628)}, {0.6f, Hex(0x4a4a6e)}, {1, Hex(0x8a7f9a)}});
  SetRamp(record, kSnow.first, kSnow.count,
          {{0, Hex(0x3a4878)}, {0.6f, Hex(0xb0b8e0)}, {1, Hex(0xfff0f0)}});
  SetRamp(record, kWater.first, kWater.count,
          {{0, Hex(0x03040e)}, {0.5f, Hex(0x2a2450)}, {0.85f, Hex(0x9a5a78)}, {1, Hex(0xf0a880)}});
  SetRamp(record, kQuay.first, kQuay.count,
          {{0, Hex(0x141a34)}, {0.5f, Hex(0x6a74a8)}, {1, Hex(0xe8ecff)}});
  SetRamp(record, kPole.first, kPole.count, kPoleStops);
  const int w = driver::kPictureWidth, h = driver::kPictureHeight;
  // Sky with stars, then the far peaks in haze and the near ones under snow, back to front.
  for (int y = 0; y < kHorizon; ++y) {
    for (int x = 0; x < w; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      uint8_t v = At(kSky, SkyT(fy), x, y);
      if (y < 90 && Hash2(x, y, 1803) > 0.996f) {
        v = static_cast<uint8_t>(kSky.first + kSky.count - 1 - y / 6);
      }
      float frac = 0, across = 0;
      for (const Peak& p : kFarPeaks) {
        const int side = OnPeak(p, fx, fy, frac, across);
        if (side >= 0) v = At(kFar, (side ? 0.35f : 0.8f) - 0.45f * frac, x, y);
      }
      // Near peaks under clean snow: the face towards the upper-left light bright and
      // brightest along its ridge, the other in cool shade, both darkening smoothly to the
      // foot where the cold haze of the water gathers.
      for (const Peak& p : kNearPeaks) {
        const int side = OnPeak(p, fx, fy, frac, across);
        if (side < 0) continue;
        const float swell = 0.06f * (ValueFbm(fx / 40.0f, fy / 30.0f, 2, p.seed + 100) - 0.5f);
        const float t = side ? 0.5f - 0.12f * across - 0.2f * frac
                             : 0.78f + 0.2f * across - 0.38f * frac * frac;
        v = At(kSnow, t + swell, x, y);
      }
      record.Pixel(x, y) = v;
    }
  }
  // Dark firs along the foot of the mountains, snow on their tips; they stop short of
  // the village.
  for (int x = 0; x < w; ++x) {
    float height = 0;
    for (int i = -1; i < 66; ++i) {
      const float tx = i * 5.0f + 5 * Hash2(i, 0, 1809);
      const float th = 7 + 8 * Hash2(i, 1, 1809), hw = 3.0f + 2.0f * Hash2(i, 2, 1809);
      if (tx > 136 && tx < 244) continue;
      height = std::max(height, th - std::abs(x + 0.5f - tx) * th / hw);
    }
    for (int y = kHorizon - static_cast<int>(height); y < kHorizon; ++y) {
      const bool tip = y < kHorizon - static_cast<int>(height) + 2;
      record.Pixel(x, y) =
          tip ? At(kSnow, 0.55f, x, y) : At(kRock, 0.08f + 0.1f * Hash2(x, y, 1810), x, y);
    }
  }
  // A row of houses on the far shore, their windows lit, their roofs under snow.
  for (int i = 0; i < 6; ++i) {
    const int hx = 142 + i * 15 + static_cast<int>(5 * Hash2(i, 1, 1808));
    const int hw = 10 + static_cast<int>(4 * Hash2(i, 2, 1808)),
              hh = 6 + static_cast<int>(4 * Hash2(i, 3, 1808));
    for (int y = kHorizon - hh - hw / 2; y < kHorizon; ++y) {
      for (int x = hx; x < hx + hw; ++x) {
        const int roof_y = kHorizon - hh - (hw / 2 - std::abs(x - hx - hw / 2));
        if (y < roof_y) continue;
        uint8_t v = At(kPole, x < hx + hw / 2 ? 0.34f : 0.24f, x, y);
        if (y <= roof_y + 1 || y < kHorizon - hh)
          v = At(kSnow, 0.75f - 0.3f * (x > hx + hw / 2), x, y);
        if ((y == kHorizon - hh + 2 || y == kHorizon - hh + 3) && (x - hx) % 4 == 2) {
          v = static_cast<uint8_t>(kPole.first + kPole.count - 3);
        }
        record.Pixel(x, y) = v;
      }
    }
  }
  // Still water: the scene above mirrored, rippled and darkened.
  for (int y = kHorizon; y < h; ++y) {
    const float d = static_cast<float>(y - kHorizon);
    for (int x = 0; x < w; ++x) {
      const float ripple = 2.5f * std::sin(x * 0.05f + d * 0.9f) * (d / 68.0f) +
                           1.5f * (ValueNoise(x / 9.0f, d / 1.6f, 1806) - 0.5f);
      const int my =
          std::clamp(kHorizon - 1 - static_cast<int>(d * 1.1f + ripple), 0, kHorizon - 1);
      const int src = record.Pixel(x, my);
      const Rgb c = GetEntry(record, src);
      const float lum = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
      record.Pixel(x, y) = At(kWater, std::clamp(lum * 1.05f - d / 260.0f, 0.0f, 1.0f), x, y);
    }
  }
  // The snowy quay in the lower left, a ledge of stone under snow.
  Path quay;
  quay.MoveTo(-2, 166).LineTo(100, 164).LineTo(108, 170).LineTo(108, 202).LineTo(-2, 202).Close();
  const Relief q =
      RenderRelief(quay, w, h, {4, 3.0f, BevelProfile::kRound, 3.0f}, [](const Surface& s) {
        const float light = 0.25f + 0.65f * Diffuse(s.normal, kLightUpperLeft);
        return std::clamp(light - 0.35f * s.v * s.v, 0.0f, 1.0f);
      });
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float c = q.coverage.at(x, y);
      if (c < 0.5f) continue;
      const float snow = 0.08f * (ValueNoise(x / 3.0f, y / 2.0f, 1807) - 0.5f);
      // Courses of stone: dark joints every 7 rows, staggered every 12 columns.
      const bool joint = y > 172 && ((y - 172) % 7 == 0 || (x + ((y - 172) / 7) * 6) % 12 == 0);
      record.Pixel(x, y) = At(kQuay, q.shade.at(x, y) + snow - (joint ? 0.12f : 0.0f), x, y);
    }
  }
  // The flagpole with a gold ball on top, where the flag's hoist edge swings.
  Path pole = RoundRectPath(78.0f, 30, 82.0f, 168, 1.5f);
  pole.Add(EllipsePath(80.0f, 27.5f, 4.0f, 3.4f));
  pole.Add(RoundRectPath(73.5f, 164, 86.5f, 170, 2));
  const Relief p =
      RenderRelief(pole, w, h, {4, 2.0f, BevelProfile::kRound, 2.0f}, [](const Surface& s) {
        return std::clamp(0.1f + 0.6f * Diffuse(s.normal, kLightUpperLeft) +
                              0.5f * Specular(s.normal, kLightUpperLeft, 30),
                          0.0f, 1.0f);
      });
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float c = p.coverage.at(x, y);
      // Edge pixels mix the pole with what lies behind it, inside the pole's ramp; the
      // faintest ones keep the background.
      if (c < 0.3f) continue;
      const Rgb under = GetEntry(record, record.Pixel(x, y));
      const Rgb colour = Mix(under, GradientAt(kPoleStops, p.shade.at(x, y)), c);
      record.Pixel(x, y) = NearestEntry(record, kPole.first, kPole.first + kPole.count - 1, colour);
    }
  }
}

}  // namespace forge::pictures
