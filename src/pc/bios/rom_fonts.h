// The BIOS ROM fonts in code page 437 order: one byte per glyph row, top row first, bit 7
// the leftmost pixel. Generated at build time from the system's console fonts.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr int kRomFont8x16Height = 16;
inline constexpr int kRomFont8x8Height = 8;

// 8x16: the font loaded into plane 2 for text mode.
extern const uint8_t kRomFont8x16[256 * 16];
// 8x8: the font INT 10h AX=1130h hands out (BH=03h: 00h-7Fh, BH=04h: 80h-FFh).
extern const uint8_t kRomFont8x8[256 * 8];

}  // namespace pc
