// The DAC contents the BIOS loads with a mode set: the EGA 64-colour set for text mode, the
// standard 256-colour palette for mode 13h.
#pragma once

#include <array>
#include <cstdint>

#include "pc/vga/vga.h"

namespace pc {

using Palette = std::array<DacColor, 256>;

// The default palette of mode 3 or 13h (6-bit components).
Palette DefaultPalette(uint8_t mode);

}  // namespace pc
