// The IBM PC's code page 437: the Unicode character drawn by each of the 256 character codes
// of the ROM fonts, including the graphic characters at 01h-1Fh and 7Fh.
#pragma once

#include <array>
#include <cstdint>

namespace fontgen {

// The code point of each character code; 0 for code 00h, whose glyph is empty.
extern const std::array<char32_t, 256> kCp437ToUnicode;

}  // namespace fontgen
