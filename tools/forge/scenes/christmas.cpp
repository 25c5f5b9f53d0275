// Records 19 and 20: the two halves of the Christmas village, cut from one scene so they
// join seamlessly where the upper picture overlaps the lower one (screen rows 210..219).
#include "forge/scenes/christmas.h"

#include <algorithm>
#include <cstring>

#include "forge/scenes/scenes.h"

namespace forge {

using scenes::ChristmasVillage;

namespace {

void CopyRows(driver::PictureRecord& record, int first_screen_row) {
  const scenes::Village& v = ChristmasVillage();
  std::memcpy(record.pixels.data(), v.pixels.data() + first_screen_row * 320,
              driver::kPicturePixelBytes);
  record.palette = v.palette;
}

}  // namespace

void PaintChristmasLower(driver::PictureRecord& record) {
  CopyRows(record, 210);
}
void PaintChristmasUpper(driver::PictureRecord& record) {
  CopyRows(record, 20);
}

}  // namespace forge
