// The Christmas village scene: painted in display units (u across 0..320, v down, one
// screen row = 0.6 units, so shapes keep their proportions on the 320x400 screen), layer
// by layer into per-material ramps. Roofs, ledges, branch layers and the banner's rod
// are flat or gentle so falling snow settles on them; the sky is colour 0 throughout,
// with only the moon in it.
#include <algorithm>
#include <cmath>

#include "forge/scenes/christmas.h"
#include "forge/scenes/text_mask.h"
#include "forge/scenes/village_painter.h"

namespace forge::scenes {

namespace village {

void PaintFir(Painter& p, float cu, float top, float base, float width, uint32_t seed) {
  // Layers of branches, each with a gently sloped, snow-covered top that holds falling
  // snow and tips that droop; drawn from the lowest layer up so every layer's snow shows
  // beyond the one above it.
  const float span = base - 6 - top;
  const int tiers = std::clamp(static_cast<int>(span / 22), 3, 7);
  const float thick = span / tiers * 1.45f;
  for (int i = tiers - 1; i >= 0; --i) {
    const float apex = top + span * (0.08f + 0.92f * i / tiers);
    const float half = width / 2 * (0.3f + 0.7f * (i + 1) / tiers);
    auto top_v = [=](float d) {
      const float k = d / half;
      return apex + 0.2f * d + 2.2f * k * k * k * k;
    };
    auto hem_v = [=](float d) {
      const float k = d / half;
      return top_v(d) + 0.6f + thick * (1 - k * k) * 0.85f + 1.2f * std::fabs(std::sin(d * 0.8f));
    };
    p.Fill(
        cu - half, apex, cu + half, apex + thick + 8,
        [=](float u, float v) {
          const float d = std::fabs(u - cu);
          return d <= half && v >= top_v(d) && v <= hem_v(d);
        },
        [=](int x, int y, float u, float v) {
          const float d = std::fabs(u - cu), from_top = v - top_v(d);
          if (from_top < 2.0f + 1.1f * Fbm(u * 0.4f, i, 1, seed)) {
            return RampDithered(kSnow, kSnowN, 0.93f - (u > cu) * 0.22f - from_top * 0.09f, x, y);
          }
          const float depth = from_top / std::max(1.0f, hem_v(d) - top_v(d));
          const float t = 0.55f - 0.28f * (u - cu) / half - 0.35f * depth +
                          0.3f * (Fbm(u * 0.5f, v * 0.8f, 3, seed) - 0.5f);
          return RampDithered(kFir, kFirN, t, x, y);
        });
  }
  // The leader above the top layer, steep enough to shed its snow.
  const float leader_base = top + span * 0.08f + 1.5f;
  p.Fill(
      cu - 2.5f, top, cu + 2.5f, leader_base,
      [=](float u, float v) { return std::fabs(u - cu) <= 2.5f * (v - top) / (leader_base - top); },
      [=](int x, int y, float u, float) {
        return RampDithered(kFir, kFirN, 0.6f - 0.25f * (u - cu), x, y);
      });
  p.Rect(cu - 2.5f, base - 6, cu + 2.5f, base + 1, Ramp(kTimber, kN16, 0.3f));
}

// A crescent moon high on the left, the scene's light: its lit limb faces the village.
void PaintMoon(Painter& p, float cu, float cv, float r) {
  auto inside = [=](float u, float v) {
    const float du = u - cu, dv = v - cv;
    const float su = u - (cu + 0.42f * r), sv = v - (cv - 0.3f * r);
    return du * du + dv * dv < r * r && su * su + sv * sv > 0.88f * r * r;
  };
  p.Fill(
      cu - r - 1, cv - r - 1, cu + r + 1, cv + r + 1,
      [=](float u, float v) {
        // Anti-aliased edge: a pixel belongs to the moon from half coverage on.
        int n = 0;
        for (int j = 0; j < 4; ++j)
          for (int i = 0; i < 4; ++i) n += inside(u + (i - 1.5f) * 0.25f, v + (j - 1.5f) * 0.15f);
        return n >= 8;
      },
      [=](int x, int y, float u, float v) {
        int n = 0;
        for (int j = 0; j < 4; ++j)
          for (int i = 0; i < 4; ++i) n += inside(u + (i - 1.5f) * 0.25f, v + (j - 1.5f) * 0.15f);
        const float edge = (n - 8) / 8.0f;  // 0 at half coverage .. 1 inside
        const float lit = Clamp01(0.75f - 0.35f * (v - cv) / r + 0.15f * (cu - u) / r);
        const float mare = 0.12f * (Fbm(u * 0.35f, v * 0.35f, 3, 41) - 0.5f);
        return RampDithered(kMoon, kMoonN, (0.35f + 0.65f * edge) * (lit + mare + 0.2f), x, y);
      });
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

// The greeting in the foreground: a red ribbon strung on a gold rod between two snow-capped
// posts, a fir garland along the rod. The posts' caps and the garland are flat ledges for
// the snow; painted in screen units (no lift).
void PaintBanner(Painter& p, Village& village) {
  const float left = 30, right = 290, top = 205, bottom = 231;
  for (float post : {22.0f, 298.0f}) {
    p.Rect(post - 3, top - 8, post + 3, 241, [=](int x, int y, float u, float v) {
      const float t = 0.55f - 0.1f * (u - post) + 0.08f * (Fbm(u * 0.6f, v * 0.15f, 2, 7) - 0.5f);
      return RampDithered(kTimber, kN16, t, x, y);
    });
    p.Rect(post - 4, top - 10.5f, post + 4, top - 8, SnowCap(top - 10.5f, 2.5f));
  }
  // The ribbon, its folds shading it softly, a darker hem top and bottom.
  p.Rect(left, top, right, bottom, [=](int x, int y, float u, float v) {
    float t = 0.6f - 0.3f * (v - top) / (bottom - top) + 0.08f * std::sin(u * 0.09f);
    if (v > bottom - 1.5f || v < top + 1.8f) t -= 0.25f;
    return RampDithered(kRed, kN16, t, x, y);
  });
  // Gold lettering with a dark drop shadow to the lower right.
  const int baseline = static_cast<int>((bottom - 6.0f) / kRowUnits);
  Coverage text =
      RenderText(kSerifBold, "MERRY CHRISTMAS", 18, 30, 320, kVillageRows, 160, baseline);
  int text_top = kVillageRows, text_bottom = 0;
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
  // The rod, lit from above, and the garland wound along it; its upper edge stays level
  // so snow settles along it.
  p.Rect(left - 6, top - 1.8f, right + 6, top + 0.6f, [=](int x, int y, float, float v) {
    return RampDithered(kGold, kGoldN, 0.85f - 0.4f * (v - top + 1.8f) / 2.4f, x, y);
  });
  p.Fill(
      left - 4, top - 4, right + 4, top + 2,
      [=](float u, float v) {
        const float fringe = 0.9f * Fbm(u * 0.8f, 3, 2, 73);
        return v >= top - 3.2f + fringe * 0.5f && v < top + 1.4f - fringe;
      },
      [=](int x, int y, float u, float v) {
        float t = 0.6f - 0.2f * (v - top + 3.2f) + 0.45f * (Fbm(u * 0.9f, v * 1.3f, 2, 71) - 0.5f);
        return RampDithered(kFir, kFirN, t, x, y);
      });
  for (int i = 0; i < 8; ++i) {
    const float u = left + 8 + i * (right - left - 16) / 7;
    const int first = (i % 3 == 0) ? kGold : (i % 3 == 1) ? kBlue : kRed;
    const int count = first == kGold ? kGoldN : first == kBlue ? kBlueN : kN16;
    PaintBauble(p, u, top + 3.0f, 2.2f, first, count);
  }
}

}  // namespace village

namespace {

using namespace village;

Village Paint() {
  Village village;
  driver::PictureRecord pal;  // palette scratch: SetRamp works on a record
  pal.palette.fill(0);
  // Colour 0 is the open sky, where snow falls, and what the closing wipe leaves: one flat,
  // deep night blue.
  SetEntry(pal, 0, Hex(0x0a1450));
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
  SetRamp(pal, kBlue, kBlueN,
          {{0.0f, Hex(0x061040)}, {0.6f, Hex(0x2a5ae0)}, {1.0f, Hex(0xc0e0ff)}});
  // Moonlight: from a dim blue at the anti-aliased rim to warm white.
  SetRamp(pal, kMoon, kMoonN,
          {{0.0f, Hex(0x2c3c80)}, {0.45f, Hex(0xb8b8b0)}, {1.0f, Hex(0xfff8e0)}});
  SetEntry(pal, 254, {1, 1, 1});  // the flakes' colour; no pixel uses it
  SetEntry(pal, 255, {1, 1, 1});  // the walls' colour
  village.palette = pal.palette;

  // Nothing is painted into the sky but the moon and what rises from the village, so the
  // snow falls freely down to the roofs, trees and ground.
  Painter screen(village);
  PaintMoon(screen, 74, 34, 14);
  Painter p(village, kVillageLift);
  PaintChurch(p);
  // Shallow-pitched roofs, as in snowy country: snow stays on them.
  // Shallow-pitched roofs, as in snowy country, hold the snow; the gaps between the
  // houses let it reach the ground.
  const House kHouses[] = {{30, 70, 156, 148.5f, kPlaster},
                           {100, 136, 166, 159, kBrick},
                           {156, 186, 160, 154.5f, kTimber},
                           {298, 346, 168, 160.5f, kBrick}};
  for (const House& h : kHouses) PaintHouse(p, h);
  PaintFir(p, 4, 58, 218, 52, 91);
  PaintFir(p, 306, 84, 220, 54, 93);
  PaintFir(p, 72, 172, 219, 16, 95);
  PaintFir(p, 192, 180, 220, 14, 97);
  // A few baubles on the big firs.
  const float kTreeBaubles[][3] = {{2, 112, 0},   {16, 146, 1},  {-4, 176, 2}, {22, 196, 0},
                                   {300, 134, 1}, {314, 168, 2}, {290, 196, 0}};
  for (const auto& b : kTreeBaubles) {
    int first = b[2] == 0 ? kRed : b[2] == 1 ? kGold : kBlue;
    PaintBauble(p, b[0], b[1], 2.6f, first,
                first == kRed    ? kN16
                : first == kGold ? kGoldN
                                 : kBlueN);
  }
  // The snow-covered ground, down to the screen's foot.
  p.Fill(
      0, 200, 320, 280, [](float u, float v) { return v >= Ground(u); },
      [](int x, int y, float u, float v) {
        float t =
            0.84f - (v - Ground(u)) * 0.008f + 0.1f * (Fbm(u * 0.04f, v * 0.15f, 3, 99) - 0.5f);
        return RampDithered(kSnow, kSnowN, t, x, y);
      });
  PaintBanner(screen, village);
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
