// Record 6, the two ornamental strips the greetings text passes behind: fluted steel
// pillars with gold capitals, bases and rings studded with rivets, the left one in
// columns 3..92, the right one in columns 267..319. Everything else is colour 95, which
// the part leaves out; colour 0 never appears (the strips' own transparent colour).
#include <algorithm>
#include <cmath>

#include "forge/pictures/pictures.h"
#include "forge/pictures/relief.h"

namespace forge::pictures {

using namespace forge::raster;

namespace {

constexpr int kGap = 95;
constexpr Stop kSteel[] = {{0.00f, Hex(0x060a18)},
                           {0.30f, Hex(0x2a3c5c)},
                           {0.60f, Hex(0x7890b4)},
                           {0.85f, Hex(0xc8d8ec)},
                           {1.00f, Hex(0xffffff)}};
constexpr Stop kGold[] = {{0.00f, Hex(0x140802)},
                          {0.25f, Hex(0x5e2e08)},
                          {0.52f, Hex(0xb46e18)},
                          {0.78f, Hex(0xf2c050)},
                          {1.00f, Hex(0xfff8d8)}};
constexpr int kSteelFirst = 1, kSteelLast = 47, kGoldFirst = 48, kGoldLast = 94;

float Lit(Vec3 n, float spec_power) {
  return std::clamp(0.08f + 0.62f * Diffuse(n, kLightUpperLeft) +
                        0.55f * Specular(n, kLightUpperLeft, spec_power),
                    0.0f, 1.0f);
}

// One pillar between columns x0..x1 (inclusive) over the whole height.
void Pillar(driver::PictureRecord& record, int x0, int x1) {
  const int w = driver::kPictureWidth, h = driver::kPictureHeight;
  const float width = static_cast<float>(x1 - x0 + 1);
  const float shaft0 = x0 + width * 0.2f, shaft1 = x1 + 1 - width * 0.2f;
  const float cx = (shaft0 + shaft1) / 2, r = (shaft1 - shaft0) / 2;
  // The fluted shaft: a cylinder whose surface ripples with five flutes.
  for (int y = 0; y < h; ++y) {
    for (int x = static_cast<int>(std::ceil(shaft0)); x < shaft1; ++x) {
      const float u = (x + 0.5f - cx) / r;
      const float flute = 0.35f * std::sin((u + 1) * kPi * 2.5f);
      const Vec3 n = Normalize({u + flute, 0, std::sqrt(std::max(0.0f, 1 - u * u))});
      const float grain = 0.05f * (ValueNoise(x * 0.7f, y * 0.08f, 601) - 0.5f);
      record.Pixel(x, y) =
          RampOrdered(kSteelFirst, kSteelLast - kSteelFirst + 1, Lit(n, 24) + grain, x, y);
    }
  }
  // Gold parts in relief: capital and base in two steps each, three rings.
  Path gold;
  const float m = width * 0.06f;
  gold.Add(RoundRectPath(x0 + m, 0, x1 + 1 - m, 14, 3));
  gold.Add(RoundRectPath(x0 + 2.5f * m, 13, x1 + 1 - 2.5f * m, 24, 3));
  gold.Add(RoundRectPath(x0 + 2.5f * m, 176, x1 + 1 - 2.5f * m, 187, 3));
  gold.Add(RoundRectPath(x0 + m, 186, x1 + 1 - m, 200, 3));
  for (float ry : {62.0f, 100.0f, 138.0f}) {
    gold.Add(RoundRectPath(shaft0 - 3, ry - 4, shaft1 + 3, ry + 4, 3.5f));
  }
  const Relief g = RenderRelief(gold, w, h, {4, 3.0f, BevelProfile::kRound, 2.5f},
                                [](const Surface& s) { return Lit(s.normal, 30); });
  PlaceRelief(record, g, kGold, kGoldFirst, kGoldLast, Hex(0x140802), 0.5f);
  // Rivets: small steel domes on the capital, the base and the rings.
  Path rivets;
  const int count = width > 60 ? 5 : 3;
  for (int i = 0; i < count; ++i) {
    const float rx = x0 + m + 6 + (width - 2 * m - 12) * i / (count - 1);
    rivets.Add(EllipsePath(rx, 7, 2.4f, 2.0f));
    rivets.Add(EllipsePath(rx, 193, 2.4f, 2.0f));
  }
  for (float ry : {62.0f, 100.0f, 138.0f}) {
    for (float rx : {shaft0 + 3, cx, shaft1 - 3}) rivets.Add(EllipsePath(rx, ry, 2.0f, 1.7f));
  }
  const Relief rv = RenderRelief(rivets, w, h, {4, 2.0f, BevelProfile::kRound, 2.0f},
                                 [](const Surface& s) { return Lit(s.normal, 40); });
  PlaceRelief(record, rv, kSteel, kSteelFirst, kSteelLast, Hex(0x140802), 0.3f);
}

}  // namespace

void PaintStrips(driver::PictureRecord& record) {
  record.pixels.fill(kGap);
  record.palette.fill(0);
  SetRamp(record, kSteelFirst, kSteelLast - kSteelFirst + 1, kSteel);
  SetRamp(record, kGoldFirst, kGoldLast - kGoldFirst + 1, kGold);
  Pillar(record, 3, 92);
  Pillar(record, 267, 319);
}

}  // namespace forge::pictures
