// The production's logos: the chrome logo that swings in columns (record 8), the steel
// medallion under the title (record 13) and the wide gold logo of the drum bars (record
// 16). All lit from the upper left, bevelled from their distance fields.
#include <algorithm>
#include <cmath>

#include "forge/pictures/pictures.h"
#include "forge/pictures/relief.h"

namespace forge::pictures {

using namespace forge::raster;

namespace {

// Chrome by ramp position: 0 = the near ground (tan), dark brown at the horizon, a hard
// step to white sky at the horizon, deep blue at the zenith.
constexpr Stop kChrome[] = {{0.00f, Hex(0xe8c27a)}, {0.22f, Hex(0xa66e2c)}, {0.44f, Hex(0x3c200a)},
                            {0.49f, Hex(0x1c0e04)}, {0.50f, Hex(0xfffbf0)}, {0.62f, Hex(0xc4e0ff)},
                            {0.82f, Hex(0x4a7ed0)}, {1.00f, Hex(0x0a1850)}};

float ChromeShade(const Surface& s) {
  const float t = ChromeReflection(s.normal, s.v);
  const float spec = Specular(s.normal, kLightUpperLeft, 40);
  return std::clamp(t + (0.51f - t) * spec, 0.0f, 1.0f);
}

}  // namespace

void PaintSwingingLogo(driver::PictureRecord& record) {
  record.pixels.fill(0);
  record.palette.fill(0);
  SetRamp(record, 15, 19, kChrome);
  // 259 x 49 pixels: the letters fill it with a pixel of margin.
  const TextStyle style{kSansBold, 60, 50, 2};
  const Path text = TextPathFitted(style, kProduction, 129.0f, 24.5f, 254, 45);
  const ReliefStyle relief{4, 3.5f, BevelProfile::kSteep, 3.0f};
  const Relief r =
      RenderRelief(text, driver::kPictureWidth, driver::kPictureHeight, relief, ChromeShade);
  PlaceRelief(record, r, kChrome, 15, 33, Rgb{}, 0.1f, 0, 48);
  // Nothing may stray past column 258 or row 48.
  for (int y = 0; y < driver::kPictureHeight; ++y) {
    for (int x = 0; x < driver::kPictureWidth; ++x) {
      if (x > 258 || y > 48) record.Pixel(x, y) = 0;
    }
  }
}

void PaintSmallLogo(driver::PictureRecord& record) {
  record.pixels.fill(99);
  record.palette.fill(0);
  constexpr Stop kSteel[] = {{0.00f, Hex(0xb8c8d8)}, {0.25f, Hex(0x6a7c94)}, {0.46f, Hex(0x1e2838)},
                             {0.49f, Hex(0x0e1420)}, {0.50f, Hex(0xffffff)}, {0.64f, Hex(0xd0f0ff)},
                             {0.84f, Hex(0x50a0e0)}, {1.00f, Hex(0x0c2a60)}};
  SetRamp(record, 101, 30, kSteel);
  // A ring medallion (round on screen) holding a serif Q, the group's name beneath it.
  const float cx = 160, cy = 133, ry = 37, rx = ry * kPixelAspect;
  Path emblem = EllipsePath(cx, cy, rx, ry);
  emblem.Add(EllipsePath(cx, cy, rx * 0.80f, ry * 0.80f, true));
  emblem.Add(TextPathFitted({kSerifBold, 40, 40, 0}, "Q", cx, cy + 1, 0, 44));
  // Four studs on the ring.
  const ReliefStyle style{4, 2.5f, BevelProfile::kRound, 2.5f};
  const Relief ring =
      RenderRelief(emblem, driver::kPictureWidth, driver::kPictureHeight, style, ChromeShade);
  const Path name = TextPathFitted({kSansBold, 12, 10, 2.5f}, kGroup, cx, 180.5f, 128, 11);
  const Relief label = RenderRelief(name, driver::kPictureWidth, driver::kPictureHeight,
                                    {4, 1.2f, BevelProfile::kLinear, 1.5f}, ChromeShade);
  PlaceRelief(record, ring, kSteel, 101, 130, Rgb{}, 0.1f, 94, 187);
  PlaceRelief(record, label, kSteel, 101, 130, Rgb{}, 0.1f, 94, 187);
}

void PaintBigLogo(driver::PictureRecord& record) {
  record.pixels.fill(0);
  record.palette.fill(0);
  // Gold chrome: the same mirror of ground and sky as the chrome logo, in warm metal, so
  // the rows the drum stretches carry a hard bright horizon through the letters.
  constexpr Stop kGold[] = {{0.00f, Hex(0xf0b048)}, {0.25f, Hex(0xa05a12)}, {0.47f, Hex(0x341402)},
                            {0.50f, Hex(0xfff6d0)}, {0.70f, Hex(0xf8c860)}, {1.00f, Hex(0x7a3c08)}};
  SetRamp(record, 1, 15, kGold);
  const Path text = TextPathFitted({kSerifBold, 60, 40, 4}, kProduction, 160, 24.5f, 300, 42);
  const Relief r = RenderRelief(text, driver::kPictureWidth, driver::kPictureHeight,
                                {4, 3.5f, BevelProfile::kSteep, 3.5f}, ChromeShade);
  PlaceRelief(record, r, kGold, 1, 15, Rgb{}, 0.1f, 3, 46);
}

}  // namespace forge::pictures
