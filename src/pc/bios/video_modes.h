// The register sets of the two video modes the BIOS sets: 80x25 text (mode 3) and 320x200
// with 256 colours (mode 13h), as the standard VGA BIOS programs them.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

struct VideoModeRegisters {
  uint8_t mode = 0;
  uint8_t misc = 0;                     // 3C2h
  std::array<uint8_t, 5> sequencer{};   // SR00-SR04
  std::array<uint8_t, 25> crtc{};       // CR00-CR18
  std::array<uint8_t, 9> graphics{};    // GR00-GR08
  std::array<uint8_t, 21> attribute{};  // AR00-AR14
  uint8_t columns = 0;                  // text columns of the screen
  uint8_t rows = 0;
};

// The register set of `mode` (3 or 13h); nullptr for any other mode.
const VideoModeRegisters* FindVideoMode(uint8_t mode);

}  // namespace pc
