// Record 14, the four title words as 4-bit layer masks: value 1 + m, bit k of m set where
// word k covers the pixel. Words 0 and 1 (the group, "presents") share the upper band
// above the small logo; words 2 and 3 (the production, the year) fill the screen. The
// masks are hard-edged: the part lights them in pure grey levels.
#include <algorithm>
#include <vector>

#include "forge/pictures/pictures.h"
#include "forge/raster/raster.h"

namespace forge::pictures {

using namespace forge::raster;

void PaintTitleWords(driver::PictureRecord& record) {
  const int w = driver::kPictureWidth, h = driver::kPictureHeight;
  const Path words[4] = {
      TextPathFitted({kSerifBold, 60, 50, 3}, kGroup, 160, 44, 296, 46),
      TextPathFitted({kSansBold, 60, 50, 6}, "PRESENTS", 160, 50, 280, 52),
      TextPathFitted({kSansBold, 120, 100, 6}, kProduction, 160, 122, 304, 104),
      TextPathFitted({kSerifBold, 120, 100, 8}, "1994", 160, 118, 250, 100),
  };
  std::vector<uint8_t> mask(record.pixels.size(), 0);
  for (int k = 0; k < 4; ++k) {
    const Field cov = FillCoverage(words[k], w, h);
    for (size_t i = 0; i < mask.size(); ++i) {
      if (cov.value[i] >= 0.5f) mask[i] = static_cast<uint8_t>(mask[i] | (1 << k));
    }
  }
  for (size_t i = 0; i < mask.size(); ++i) record.pixels[i] = static_cast<uint8_t>(1 + mask[i]);
  // A preview palette (the part sets its own greys): the production's name in white as
  // the part shows it after the flash, the other words dimly tinted behind it.
  record.palette.fill(0);
  const Rgb tints[4] = {Hex(0x804818), Hex(0x185870), Hex(0xffffff), Hex(0x286018)};
  for (int m = 0; m < 16; ++m) {
    Rgb c = Hex(0x0c0c14);
    for (int k = 0; k < 4; ++k) {
      if ((m >> k) & 1)
        c = {std::max(c.r, tints[k].r), std::max(c.g, tints[k].g), std::max(c.b, tints[k].b)};
    }
    SetEntry(record, 1 + m, c);
  }
}

}  // namespace forge::pictures
