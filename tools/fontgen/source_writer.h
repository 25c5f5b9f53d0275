// Writes the composed ROM fonts as a C++ source file defining pc::kRomFont8x16 and
// pc::kRomFont8x8.
#pragma once

#include <string>

#include "rom_font_builder.h"

namespace fontgen {

// The C++ text of the two arrays.
std::string RomFontSource(const Font8x16& font_8x16, const Font8x8& font_8x8);

// Writes `text` to `path` through a temporary file renamed into place, so an interrupted
// build never leaves half a source behind. False with the reason in *error on failure.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* error);

}  // namespace fontgen
