// The Christmas village shown by the snow part: one 320x400 scene in the tall-pixel mode,
// cut into the upper picture (screen rows 20..219) and the lower one (rows 210..399). Both
// share one palette; colour 0 is the open night sky in which snow falls.
#pragma once

#include <array>
#include <cstdint>

#include "driver/picture_store.h"

namespace forge::scenes {

constexpr int kVillageRows = 410;  // screen rows 0..399, plus the lower picture's hidden tail

struct Village {
  std::array<uint8_t, 320 * kVillageRows> pixels{};
  std::array<uint8_t, driver::kPicturePaletteBytes> palette{};
};

// Paints the whole scene (deterministic; computed once and shared by both records).
const Village& ChristmasVillage();

}  // namespace forge::scenes
