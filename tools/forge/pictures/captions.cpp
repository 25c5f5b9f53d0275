// Record 0, the two captions of the dot part: the group's name and "presents" in bevelled
// gold (rows 0..99, colours 1..43), the production's name in icy glass (rows 100..199,
// colours 101..121), on black.
#include <algorithm>
#include <cmath>

#include "forge/pictures/pictures.h"
#include "forge/pictures/relief.h"

namespace forge::pictures {

using namespace forge::raster;

void PaintCaptions(driver::PictureRecord& record) {
  record.pixels.fill(0);
  record.palette.fill(0);
  constexpr Stop kGold[] = {{0.00f, Hex(0x140802)}, {0.22f, Hex(0x5c2a06)}, {0.45f, Hex(0xb06412)},
                            {0.66f, Hex(0xeca83a)}, {0.85f, Hex(0xffe69a)}, {1.00f, Hex(0xffffff)}};
  constexpr Stop kIce[] = {{0.00f, Hex(0x020616)},
                           {0.25f, Hex(0x0a2a68)},
                           {0.52f, Hex(0x2684d0)},
                           {0.78f, Hex(0x8ee4ff)},
                           {1.00f, Hex(0xffffff)}};
  SetRamp(record, 1, 43, kGold);
  SetRamp(record, 101, 21, kIce);
  const auto metal = [](const Surface& s) {
    const float light = 0.08f + 0.62f * Diffuse(s.normal, kLightUpperLeft) +
                        0.55f * Specular(s.normal, kLightUpperLeft, 28);
    return std::clamp(light + 0.16f * (0.5f - s.v), 0.0f, 1.0f);
  };
  const int w = driver::kPictureWidth, h = driver::kPictureHeight;
  Path group = TextPathFitted({kSerifBold, 50, 42, 3}, kGroup, 160, 40, 292, 40);
  const Relief g = RenderRelief(group, w, h, {4, 2.6f, BevelProfile::kSteep, 2.6f}, metal);
  PlaceRelief(record, g, kGold, 1, 43, Rgb{}, 0.1f, 0, 99);
  Path presents = TextPathFitted({kSansBold, 16, 13, 5}, "PRESENTS", 160, 80, 150, 12);
  const Relief p = RenderRelief(presents, w, h, {4, 1.2f, BevelProfile::kLinear, 1.5f}, metal);
  PlaceRelief(record, p, kGold, 1, 43, Rgb{}, 0.1f, 0, 99);
  // Glass: a cool pillow bevel with a sharp highlight and a brighter rim on the lit side.
  Path name = TextPathFitted({kSansBold, 90, 72, 6}, kProduction, 160, 150, 250, 66);
  const Relief n =
      RenderRelief(name, w, h, {4, 5.0f, BevelProfile::kRound, 4.0f}, [](const Surface& s) {
        const float rim = 1 - s.height;
        const float light = 0.12f + 0.45f * Diffuse(s.normal, kLightUpperLeft) +
                            0.7f * Specular(s.normal, kLightUpperLeft, 50);
        return std::clamp(light + 0.25f * (0.5f - s.v) + 0.15f * rim * (1 - s.v), 0.0f, 1.0f);
      });
  PlaceRelief(record, n, kIce, 101, 121, Rgb{}, 0.1f, 100, 199);
}

}  // namespace forge::pictures
