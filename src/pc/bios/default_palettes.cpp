// Default palettes. Text mode: DAC 0-63 hold the EGA's 64 colours, each 6-bit attribute
// value rgbRGB mapped to 2Ah for the primary bit and 15h for the secondary bit, so the
// attribute controller's EGA mapping (brown = 14h) gives the familiar 16 colours. Mode 13h:
// the 16 colours, a grey ramp, then nine 24-entry hue wheels at three intensities and three
// saturations each.
#include "pc/bios/default_palettes.h"

namespace pc {
namespace {

DacColor EgaColor(int value) {
  const auto component = [value](int primary_bit, int secondary_bit) {
    return static_cast<uint8_t>(((value >> primary_bit) & 1) * 0x2A +
                                ((value >> secondary_bit) & 1) * 0x15);
  };
  return DacColor{component(2, 5), component(1, 4), component(0, 3)};
}

// The 16 text colours as the attribute controller maps them in text mode.
constexpr uint8_t kTextColorEga[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                       0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

constexpr uint8_t kGreyRamp[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                   0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};

// Each wheel runs blue -> magenta -> red -> yellow -> green -> cyan -> blue in 24 steps
// between a low and a high level; the five levels of each wheel, low to high.
constexpr uint8_t kWheelLevels[9][5] = {
    {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
};

// The level index (0-4) of red, green and blue at each step of a wheel.
constexpr uint8_t kWheelSteps[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

Palette TextPalette() {
  Palette palette{};
  for (int i = 0; i < 64; ++i) palette[i] = EgaColor(i);
  return palette;
}

Palette Mode13Palette() {
  Palette palette{};
  for (int i = 0; i < 16; ++i) palette[i] = EgaColor(kTextColorEga[i]);
  for (int i = 0; i < 16; ++i) palette[16 + i] = DacColor{kGreyRamp[i], kGreyRamp[i], kGreyRamp[i]};
  for (int wheel = 0; wheel < 9; ++wheel) {
    for (int step = 0; step < 24; ++step) {
      const uint8_t* levels = kWheelLevels[wheel];
      const uint8_t* at = kWheelSteps[step];
      palette[32 + wheel * 24 + step] = DacColor{levels[at[0]], levels[at[1]], levels[at[2]]};
    }
  }
  return palette;  // 248-255 stay black
}

}  // namespace

Palette DefaultPalette(uint8_t mode) {
  return mode == 0x13 ? Mode13Palette() : TextPalette();
}

}  // namespace pc
