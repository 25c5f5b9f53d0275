// Record 15, the green logo of the wave part: the production's name in green slime with
// drips running down to row 142. Rows from 113 on are drawn over the red wave with colour
// 0 transparent, so there the edges are hard and never darker than the slime's rim. Rows
// 106..112 hold no colour 0 at all: the credits' top glyph rows land there, and only a
// non-zero pixel of the logo band, redrawn every frame, covers them again.
#include <algorithm>
#include <cmath>
#include <vector>

#include "forge/pictures/pictures.h"
#include "forge/pictures/relief.h"

namespace forge::pictures {

using namespace forge::raster;

namespace {

constexpr int kFirstWaveRow = 113;
constexpr int kLastRow = 142;
// The rows the rising credits enter but the wave never repaints.
constexpr int kFirstLedgeRow = 106, kLastLedgeRow = 112;
// A second black: the backdrop of the ledge rows, drawn (not transparent) by the band.
constexpr uint8_t kLedgeBlack = 1;

// Drips hang from the letters' flat lower edges: columns where the letter's lowest solid
// row is the same over the drip's width and nothing lies below it.
Path Drips(const Field& letters) {
  std::vector<int> lowest(letters.width, -1);
  for (int x = 0; x < letters.width; ++x) {
    for (int y = 0; y < letters.height; ++y) {
      if (letters.at(x, y) > 0.9f) lowest[x] = y;
    }
  }
  Path drips;
  int n = 0;
  for (int x = 2; x + 8 < letters.width;) {
    const int bottom = lowest[x];
    bool flat = bottom > 40;
    for (int k = 0; k <= 6 && flat; ++k) flat = std::abs(lowest[x + k] - bottom) <= 1;
    if (!flat) {
      ++x;
      continue;
    }
    const float width = 5.0f + 4.0f * Hash2(x, n, 15);
    const float room = kLastRow - 4.0f - bottom;
    const float length = room * (0.25f + 0.75f * Hash2(n, x, 16));
    const float cx = x + 3.5f, top = bottom - 1.0f;
    // A drop that narrows as it runs and swells into a bulb at its end.
    const float end = bottom + length, neck = width * 0.32f, bulb = width * 0.62f;
    Path drop;
    drop.MoveTo(cx - width * 0.9f, top)
        .CubicTo(cx - width * 0.35f, top + 2, cx - neck, top + 4, cx - neck, top + length * 0.55f)
        .CubicTo(cx - neck, end - bulb * 2.2f, cx - bulb, end - bulb * 1.6f, cx - bulb,
                 end - bulb * 0.4f)
        .CubicTo(cx - bulb, end + bulb * 0.8f, cx + bulb, end + bulb * 0.8f, cx + bulb,
                 end - bulb * 0.4f)
        .CubicTo(cx + bulb, end - bulb * 1.6f, cx + neck, end - bulb * 2.2f, cx + neck,
                 top + length * 0.55f)
        .CubicTo(cx + neck, top + 4, cx + width * 0.35f, top + 2, cx + width * 0.9f, top)
        .Close();
    drips.Add(drop);
    ++n;
    x += 16 + static_cast<int>(22 * Hash2(x, n, 17));
  }
  return drips;
}

}  // namespace

void PaintGreenLogo(driver::PictureRecord& record) {
  record.pixels.fill(0);
  record.palette.fill(0);
  constexpr Stop kSlime[] = {{0.00f, Hex(0x062406)}, {0.18f, Hex(0x0e4a0c)},
                             {0.42f, Hex(0x2a8c14)}, {0.66f, Hex(0x72cc2a)},
                             {0.86f, Hex(0xc8f680)}, {1.00f, Hex(0xf4fff0)}};
  // Entry 1 is the ledge's black; 2..4 the dim anti-aliasing steps against black for the
  // rows above the wave; 5..59 the slime ramp.
  SetRamp(record, 2, 3, {{0.0f, Hex(0x020a02)}, {1.0f, Hex(0x041a04)}});
  SetRamp(record, 5, 55, kSlime);
  const int w = driver::kPictureWidth, h = driver::kPictureHeight;
  Path logo = TextPathFitted({kSansBold, 90, 70, 4}, kProduction, 160, 60, 300, 82);
  logo.Add(Drips(FillCoverage(logo, w, h)));
  const Relief r =
      RenderRelief(logo, w, h, {4, 4.5f, BevelProfile::kRound, 4.0f}, [](const Surface& s) {
        const float marble = GradientFbm(s.u * 9.0f, s.v * 4.0f, 4, 1501);
        const float light = 0.10f + 0.55f * Diffuse(s.normal, kLightUpperLeft) +
                            0.65f * Specular(s.normal, kLightUpperLeft, 36);
        return std::clamp(light + 0.30f * (marble - 0.5f) + 0.12f * (0.5f - s.v), 0.0f, 1.0f);
      });
  PlaceRelief(record, r, kSlime, 2, 59, Rgb{}, 0.1f, 0, kFirstWaveRow - 1);
  // The ledge: whatever the letters leave black in rows 106..112 becomes the second black.
  for (int y = kFirstLedgeRow; y <= kLastLedgeRow; ++y) {
    for (int x = 0; x < w; ++x) {
      if (record.Pixel(x, y) == 0) record.Pixel(x, y) = kLedgeBlack;
    }
  }
  // Over the wave: solid pixels only, in the slime ramp itself.
  for (int y = kFirstWaveRow; y <= kLastRow; ++y) {
    for (int x = 0; x < w; ++x) {
      if (r.coverage.at(x, y) < 0.5f) continue;
      record.Pixel(x, y) = NearestEntry(record, 5, 59, GradientAt(kSlime, r.shade.at(x, y)));
    }
  }
}

}  // namespace forge::pictures
