// The literal shared tables: the font shade palette, the ring shade steps and the layer
// masks.
#include "toolkit/tables.h"

namespace {

constexpr std::array<uint8_t, 768> MakeFontShadePalette() {
  std::array<uint8_t, 768> Palette{};
  constexpr uint8_t kReds[5] = {63, 50, 38, 26, 14};
  for (int i = 0; i < 5; ++i) Palette[3 * (240 + i)] = kReds[i];
  return Palette;
}

}  // namespace

constexpr std::array<uint8_t, 768> FontShadePalette = MakeFontShadePalette();

// Two rising-and-falling ramps of 36 angles each (0..35 and 36..71); the second starts
// at 2 where the first starts at 0.
constexpr std::array<uint8_t, 73> RingShadeTable = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,  //
    19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,           //
    2,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,  //
    19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,           //
    2};

constexpr std::array<std::array<uint8_t, 8>, 4> LayerMaskTable = {{
    {1, 3, 5, 7, 9, 11, 13, 15},
    {2, 3, 6, 7, 10, 11, 14, 15},
    {4, 5, 6, 7, 12, 13, 14, 15},
    {8, 9, 10, 11, 12, 13, 14, 15},
}};
