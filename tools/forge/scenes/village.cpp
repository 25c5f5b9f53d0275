// The Christmas village scene: painted in display units (u across 0..320, v down, one
// screen row = 0.6 units, so shapes keep their proportions on the 320x400 screen), layer
// by layer into per-material ramps. Roofs, sills, ledges, branches and the banner's top
// are flat or gentle so falling snow settles on them; the sky is colour 0 throughout.
#include <cmath>

#include "forge/scenes/christmas.h"
#include "forge/scenes/text_mask.h"
#include "forge/scenes/village_painter.h"

namespace forge::scenes {

namespace village {

void PaintFir(Painter& p, float cu, float top, float base, float width, uint32_t seed) {
  const int kTiers = 5;
  for (int i = 0; i < kTiers; ++i) {
    float apex = top + i * (base - top) * 0.16f;
    float bottom = top + (i + 1) * (base - top) * 0.19f + (base - top) * 0.06f;
    float half = width * (0.3f + 0.7f * (i + 1) / kTiers) / 2;
    float slope = (bottom - apex) / half;
    p.Fill(
        cu - half, apex, cu + half, bottom + 2,
        [=](float u, float v) {
          float d = std::fabs(u - cu);
          float hem = bottom - 1.5f * std::cos(d * 0.9f);  // scalloped lower edge
          return v >= apex + d * slope && v <= hem;
        },
        [=](int x, int y, float u, float v) {
          float d = std::fabs(u - cu);
          float from_edge = v - (apex + d * slope);
          if (from_edge < 2.6f + 1.2f * Fbm(u * 0.4f, 0, 1, seed)) {
            return RampDithered(kSnow, kSnowN, 0.9f - (u > cu) * 0.25f - from_edge * 0.08f, x, y);
          }
          float t = 0.5f - 0.3f * (u - cu) / half - 0.25f * (v - apex) / (bottom - apex) +
                    0.3f * (Fbm(u * 0.5f, v * 0.8f, 3, seed) - 0.5f);
          return RampDithered(kFir, kFirN, t, x, y);
        });
  }
  p.Rect(cu - 2.5f, base - 6, cu + 2.5f, base + 1, Ramp(kTimber, kN16, 0.3f));
}

void PaintBauble(Painter& p, float cu, float cv, float r, int first, int count) {
  p.Fill(
      cu - r, cv - r, cu + r, cv + r,
      [=](float u, float v) { return std::hypot(u - cu, v - cv) < r; },
      [=](int x, int y, float u, float v) {
        float nu = (u - cu) / r, nv = (v - cv) / r;
        float nz = std::sqrt(std::fmax(0.0f, 1 - nu * nu - nv * nv));
        float light = Clamp01(-0.55f * nu - 0.55f * nv + 0.63f * nz);
        return RampDithered(first, count, 0.2f + 0.8f * light * light, x, y);
      });
}

void PaintBanner(Painter& p, Village& village) {
  const float left = 46, right = 274, top = 22, bottom = 50;
  // Ribbon with swallow-tailed ends and soft folds.
  p.Fill(
      left - 14, top, right + 14, bottom,
      [=](float u, float v) {
        if (u >= left && u <= right) return true;
        float out = u < left ? left - u : u - right;
        float notch = std::fabs(v - (top + bottom) / 2);
        return out < 12 && notch > out * 0.9f - 2;
      },
      [=](int x, int y, float u, float v) {
        float t = 0.62f - 0.25f * (v - top) / (bottom - top) + 0.1f * std::sin(u * 0.08f);
        if (u < left || u > right) t -= 0.22f;
        if (v < top + 1.2f) t += 0.25f;
        return RampDithered(kRed, kN16, t, x, y);
      });
  // Gold lettering with a dark drop shadow to the lower right.
  const int baseline = static_cast<int>((bottom - 6.5f) / kRowUnits);
  Coverage text =
      RenderText(kSerifBold, "MERRY CHRISTMAS", 18, 30, 320, kVillageRows, 160, baseline);
  int text_top = 410, text_bottom = 0;
  for (int y = 0; y < kVillageRows; ++y)
    for (int x = 0; x < 320; ++x)
      if (text.At(x, y) > 0.5f)
        text_top = std::min(text_top, y), text_bottom = std::max(text_bottom, y);
  for (int y = 0; y < kVillageRows; ++y) {
    for (int x = 0; x < 320; ++x) {
      float c = text.At(x, y), shadow = text.At(x - 1, y - 2);
      if (c > 0.45f) {
        float k = static_cast<float>(y - text_top) / std::max(1, text_bottom - text_top);
        // Bright at the top of the letters, darker to the foot; lower-right edges in shade.
        float t = 0.95f - 0.55f * k - (text.At(x + 1, y + 1) < 0.3f ? 0.2f : 0.0f);
        village.pixels[y * 320 + x] = RampDithered(kGold, kGoldN, t, x, y);
      } else if (shadow > 0.45f) {
        village.pixels[y * 320 + x] = RampNearest(kRed, kN16, 0.05f);
      }
    }
  }
  // A fir garland swags along the top and out to the screen's edges, hung with baubles.
  auto garland_v = [=](float u) {
    if (u < left) return 12 + (top - 13) * std::pow(u / left, 1.3f) + 6 * std::sin(u / left * kPi);
    if (u > right)
      return 12 + (top - 13) * std::pow((320 - u) / left, 1.3f) +
             6 * std::sin((320 - u) / left * kPi);
    float k = std::fmod(u - left, 38.0f) / 38.0f;
    return top - 1 - 5 * std::sin(k * kPi);
  };
  p.Fill(
      0, 8, 320, top + 12, [=](float u, float v) { return std::fabs(v - garland_v(u)) < 2.6f; },
      [=](int x, int y, float u, float v) {
        float t = 0.55f - 0.6f * (v - garland_v(u)) / 2.6f * 0.5f +
                  0.45f * (Fbm(u * 0.9f, v * 1.3f, 2, 71) - 0.5f);
        return RampDithered(kFir, kFirN, t, x, y);
      });
  for (int i = 0; i <= 6; ++i) {
    float u = left + i * 38;
    int first = (i % 3 == 0) ? kGold : (i % 3 == 1) ? kBlue : kRed;
    int count = first == kGold ? kGoldN : first == kBlue ? kBlueN : kN16;
    PaintBauble(p, u, garland_v(u) + 2.0f, 3.2f, first, count);
  }
}

}  // namespace village

namespace {

using namespace village;

Village Paint() {
  Village village;
  driver::PictureRecord pal;  // palette scratch: SetRamp works on a record
  pal.palette.fill(0);
  SetEntry(pal, 0, Hex(0x060a24));
  SetRamp(pal, kSnow, kSnowN,
          {{0.0f, Hex(0x2a3460)}, {0.5f, Hex(0x8a9ac8)}, {1.0f, Hex(0xeef2ff)}});
  SetRamp(pal, kBrick, kN16, {{0.0f, Hex(0x1a0604)}, {0.6f, Hex(0x9a3828)}, {1.0f, Hex(0xe08060)}});
  SetRamp(pal, kTimber, kN16,
          {{0.0f, Hex(0x140a04)}, {0.6f, Hex(0x7a4a24)}, {1.0f, Hex(0xc89060)}});
  SetRamp(pal, kPlaster, kN16,
          {{0.0f, Hex(0x2a2218)}, {0.6f, Hex(0xa89068)}, {1.0f, Hex(0xf8e8c0)}});
  SetRamp(pal, kTile, kN16, {{0.0f, Hex(0x180606)}, {0.6f, Hex(0x7a2018)}, {1.0f, Hex(0xc05030)}});
  SetRamp(pal, kWindow, kN16,
          {{0.0f, Hex(0x5a2206)}, {0.5f, Hex(0xf09a28)}, {1.0f, Hex(0xfff4b0)}});
  SetRamp(pal, kStone, kStoneN,
          {{0.0f, Hex(0x0c0e18)}, {0.55f, Hex(0x50566a)}, {1.0f, Hex(0xc0c4d4)}});
  SetRamp(pal, kSlate, kN16, {{0.0f, Hex(0x06080e)}, {0.6f, Hex(0x323a56)}, {1.0f, Hex(0x7a88b0)}});
  SetRamp(pal, kFir, kFirN, {{0.0f, Hex(0x010603)}, {0.55f, Hex(0x0c3a1c)}, {1.0f, Hex(0x3c9050)}});
  SetRamp(pal, kRed, kN16, {{0.0f, Hex(0x2a0206)}, {0.6f, Hex(0xb01020)}, {1.0f, Hex(0xff6050)}});
  SetRamp(pal, kGold, kGoldN,
          {{0.0f, Hex(0x3a2004)}, {0.55f, Hex(0xc08020)}, {1.0f, Hex(0xfff4b0)}});
  SetRamp(pal, kHill, kN16, {{0.0f, Hex(0x0a1030)}, {1.0f, Hex(0x303c68)}});
  SetRamp(pal, kBlue, kBlueN,
          {{0.0f, Hex(0x061040)}, {0.6f, Hex(0x2a5ae0)}, {1.0f, Hex(0xc0e0ff)}});
  SetEntry(pal, 254, {1, 1, 1});  // the flakes' colour; no pixel uses it
  SetEntry(pal, 255, {1, 1, 1});  // the walls' colour
  village.palette = pal.palette;

  Painter p(village);
  // Distant mountains, snow-capped peaks lit from the left, behind everything.
  auto peak_v = [](float u) {
    float ridge = 0;
    for (int i = 0; i < 4; ++i) {
      float centre = 40 + i * 85 + 20 * Hash2(i, 0, 61), height = 40 + 22 * Hash2(i, 1, 61);
      ridge = std::fmax(ridge, height - std::fabs(u - centre) * (0.55f + 0.2f * Hash2(i, 2, 61)));
    }
    return 150 - ridge - 4 * (Fbm(u * 0.05f, 4, 3, 63) - 0.5f);
  };
  p.Fill(
      0, 100, 320, 200, [&](float u, float v) { return v >= peak_v(u); },
      [&](int x, int y, float u, float v) {
        float top = peak_v(u), below = v - top;
        float lit = Fbm(u * 0.12f, v * 0.05f, 3, 65) > 0.5f ? 0.15f : -0.1f;
        if (below < 6 + 8 * Fbm(u * 0.08f, 1, 3, 67) && v < 138)
          return RampDithered(kSnow, kSnowN, 0.45f + lit - below * 0.02f, x, y);
        return RampDithered(kHill, kN16, 0.45f + lit - below * 0.01f, x, y);
      });
  // Far hills with snowy crests, behind the village.
  p.Fill(
      0, 140, 320, 246,
      [](float u, float v) { return v >= 166 + 18 * (Fbm(u * 0.011f, 2, 4, 81) - 0.5f) * 2; },
      [](int x, int y, float u, float v) {
        float crest = 166 + 18 * (Fbm(u * 0.011f, 2, 4, 81) - 0.5f) * 2;
        if (v - crest < 2.2f) return RampDithered(kSnow, kSnowN, 0.5f, x, y);
        return RampDithered(kHill, kN16, 0.7f - (v - crest) * 0.03f, x, y);
      });
  PaintChurch(p);
  const House kHouses[] = {{16, 76, 168, 140, kPlaster},
                           {84, 132, 178, 156, kBrick},
                           {140, 188, 174, 150, kTimber},
                           {298, 346, 180, 160, kBrick}};
  for (const House& h : kHouses) PaintHouse(p, h);
  PaintFir(p, 10, 62, 218, 74, 91);
  PaintFir(p, 302, 88, 220, 62, 93);
  PaintFir(p, 80, 176, 219, 22, 95);
  PaintFir(p, 192, 186, 220, 16, 97);
  // A few baubles on the big firs.
  const float kTreeBaubles[][3] = {{6, 120, 0},   {22, 150, 1},  {-4, 178, 2}, {30, 196, 0},
                                   {296, 140, 1}, {312, 170, 2}, {288, 198, 0}};
  for (const auto& b : kTreeBaubles) {
    int first = b[2] == 0 ? kRed : b[2] == 1 ? kGold : kBlue;
    PaintBauble(p, b[0], b[1], 2.6f, first,
                first == kRed    ? kN16
                : first == kGold ? kGoldN
                                 : kBlueN);
  }
  // The snow-covered ground.
  p.Fill(
      0, 200, 320, 246, [](float u, float v) { return v >= Ground(u); },
      [](int x, int y, float u, float v) {
        float t =
            0.82f - (v - Ground(u)) * 0.012f + 0.12f * (Fbm(u * 0.04f, v * 0.15f, 3, 99) - 0.5f);
        return RampDithered(kSnow, kSnowN, t, x, y);
      });
  PaintBanner(p, village);
  // Screen rows 0..19 are above the upper picture: keep them sky.
  for (int i = 0; i < 320 * 20; ++i) village.pixels[i] = 0;
  return village;
}

}  // namespace

const Village& ChristmasVillage() {
  static const Village village = Paint();
  return village;
}

}  // namespace forge::scenes
