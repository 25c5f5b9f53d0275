// Composes the PC's two ROM fonts, in code page 437 order, from Debian console fonts: the
// 8x16 font from a font with a Unicode table, the 8x8 font from a code page 865 font with
// its three differing characters taken from a second font's Unicode table.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "psf_font.h"

namespace fontgen {

inline constexpr int kGlyphCount = 256;
using Font8x16 = std::array<uint8_t, kGlyphCount * 16>;
using Font8x8 = std::array<uint8_t, kGlyphCount * 8>;

// Every CP437 character looked up in `source`'s Unicode table. False (with every missing
// character named in *error) when a glyph is missing or the font is not 8x16.
bool BuildFont8x16(const PsfFont& source, const std::string& source_name, Font8x16* out,
                   std::string* error);

// Glyphs 00h-FFh of the code page 865 font `cp865`, except the three characters where code
// page 865 differs from 437 (9Bh, 9Dh, AFh), which come from `patch`'s Unicode table.
bool BuildFont8x8(const PsfFont& cp865, const std::string& cp865_name, const PsfFont& patch,
                  const std::string& patch_name, Font8x8* out, std::string* error);

}  // namespace fontgen
