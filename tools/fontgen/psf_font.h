// A console font in the PC Screen Font format (PSF1 or PSF2): its glyph bitmaps and the
// Unicode table that says which characters each glyph draws.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace fontgen {

struct PsfFont {
  int glyph_count = 0;
  int width_px = 0;
  int height_px = 0;
  int bytes_per_row = 0;
  int bytes_per_glyph = 0;
  std::vector<uint8_t> bitmaps;  // glyph_count * bytes_per_glyph, rows top first
  // Code point -> glyph index; empty when the font has no Unicode table. Only single code
  // points are kept: combining sequences do not name a character of their own.
  std::unordered_map<char32_t, int> glyph_of;

  bool has_unicode_table() const { return !glyph_of.empty(); }
  std::span<const uint8_t> Glyph(int index) const {
    return std::span<const uint8_t>(bitmaps).subspan(size_t(index) * bytes_per_glyph,
                                                     bytes_per_glyph);
  }
  // The glyph drawing `code_point`, if the Unicode table lists one.
  std::optional<int> GlyphFor(char32_t code_point) const;
};

// Parses a whole PSF1 or PSF2 file. On failure returns nothing and says why in *error.
std::optional<PsfFont> ParsePsf(std::span<const uint8_t> file, std::string* error);

}  // namespace fontgen
