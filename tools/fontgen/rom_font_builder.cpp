// ROM font composition. Character 00h is always an empty glyph: the PC draws NUL as blank.
#include "rom_font_builder.h"

#include <algorithm>
#include <cstdio>

#include "cp437.h"

namespace fontgen {
namespace {

// Code page 865 puts o-slash, O-slash and the currency sign where 437 has the cent sign,
// the yen sign and the right guillemet; everything else matches.
constexpr int kCp865Differences[] = {0x9B, 0x9D, 0xAF};

std::string DescribeMissing(const std::string& font_name, int code) {
  char line[128];
  std::snprintf(line, sizeof line, "%s: no glyph for U+%04X (code page 437 character %02Xh)\n",
                font_name.c_str(), unsigned(kCp437ToUnicode[code]), unsigned(code));
  return line;
}

bool CheckShape(const PsfFont& font, const std::string& name, int height_px, std::string* error) {
  if (font.width_px == 8 && font.height_px == height_px) return true;
  *error = name + ": glyphs are " + std::to_string(font.width_px) + "x" +
           std::to_string(font.height_px) + ", expected 8x" + std::to_string(height_px) + "\n";
  return false;
}

bool CheckUnicodeTable(const PsfFont& font, const std::string& name, std::string* error) {
  if (font.has_unicode_table()) return true;
  *error = name + ": the font has no Unicode table\n";
  return false;
}

// Copies the glyph drawing character `code` from `font`'s Unicode table into `out`;
// appends the reason to *missing when there is none.
void CopyByUnicode(const PsfFont& font, const std::string& name, int code, uint8_t* out,
                   std::string* missing) {
  const std::optional<int> glyph = font.GlyphFor(kCp437ToUnicode[code]);
  if (!glyph) {
    *missing += DescribeMissing(name, code);
    return;
  }
  const std::span<const uint8_t> bitmap = font.Glyph(*glyph);
  std::copy(bitmap.begin(), bitmap.end(), out);
}

}  // namespace

bool BuildFont8x16(const PsfFont& source, const std::string& source_name, Font8x16* out,
                   std::string* error) {
  constexpr int kHeight = 16;
  if (!CheckShape(source, source_name, kHeight, error)) return false;
  if (!CheckUnicodeTable(source, source_name, error)) return false;
  out->fill(0);
  std::string missing;
  for (int code = 1; code < kGlyphCount; ++code) {
    CopyByUnicode(source, source_name, code, out->data() + code * kHeight, &missing);
  }
  *error = missing;
  return missing.empty();
}

bool BuildFont8x8(const PsfFont& cp865, const std::string& cp865_name, const PsfFont& patch,
                  const std::string& patch_name, Font8x8* out, std::string* error) {
  constexpr int kHeight = 8;
  if (!CheckShape(cp865, cp865_name, kHeight, error)) return false;
  if (!CheckShape(patch, patch_name, kHeight, error)) return false;
  if (!CheckUnicodeTable(patch, patch_name, error)) return false;
  if (cp865.glyph_count < kGlyphCount) {
    *error = cp865_name + ": only " + std::to_string(cp865.glyph_count) + " glyphs\n";
    return false;
  }
  out->fill(0);
  for (int code = 1; code < kGlyphCount; ++code) {
    const std::span<const uint8_t> bitmap = cp865.Glyph(code);
    std::copy(bitmap.begin(), bitmap.end(), out->data() + code * kHeight);
  }
  std::string missing;
  for (const int code : kCp865Differences) {
    CopyByUnicode(patch, patch_name, code, out->data() + code * kHeight, &missing);
  }
  *error = missing;
  return missing.empty();
}

}  // namespace fontgen
