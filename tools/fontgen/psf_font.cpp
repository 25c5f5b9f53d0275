// PSF1 and PSF2 parsing through a bounded reader: a truncated or malformed file is reported,
// never read past its end.
#include "psf_font.h"

namespace fontgen {
namespace {

// Turns the bytes of a console font into a PsfFont. ParsePsf picks the format by its magic number;
// the chosen parser reads the header, fills in the glyph dimensions, then has ReadBitmaps copy the
// glyphs and, if the flags announce one, a table reader fill glyph_of. That order matters: the
// bitmap size comes from the dimensions, and the table's position from the bitmap size. A failing
// step sets *error and the half-filled font is dropped.
constexpr uint8_t kPsf1Magic0 = 0x36;
constexpr uint8_t kPsf1Magic1 = 0x04;
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTab = 0x02;
constexpr uint8_t kPsf1ModeSeq = 0x04;
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1StartSeq = 0xFFFE;

constexpr uint32_t kPsf2Magic = 0x864AB572;
constexpr uint32_t kPsf2HasUnicodeTable = 0x01;
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2StartSeq = 0xFE;

// Does no bounds check of its own: callers first make sure that four bytes exist at `at`.
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

// Keeps the first glyph listed for a code point: fonts list their preferred glyph first.
void Map(PsfFont& font, char32_t code_point, int glyph) {
  // emplace leaves an existing entry alone: if glyphs 5 and 9 both list U+0041, it stays with 5.
  font.glyph_of.emplace(code_point, glyph);
}

bool ReadBitmaps(std::span<const uint8_t> file, size_t at, PsfFont& font, std::string* error) {
  const size_t size = size_t(font.glyph_count) * font.bytes_per_glyph;
  // The offset is compared first because the subtraction is unsigned: with at 40 in a 32-byte file
  // it would wrap to a huge number and pass the size test.
  if (at > file.size() || file.size() - at < size) {
    *error = "truncated glyph data";
    return false;
  }
  font.bitmaps.assign(file.begin() + at, file.begin() + at + size);
  return true;
}

// PSF1 table: per glyph, 16-bit little-endian code points, FFFEh starting a sequence,
// FFFFh ending the glyph's entry.
bool ReadPsf1Table(std::span<const uint8_t> file, size_t at, PsfFont& font, std::string* error) {
  for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (at + 2 > file.size()) {
        *error = "truncated Unicode table";
        return false;
      }
      const uint16_t value = uint16_t(file[at] | file[at + 1] << 8);
      at += 2;
      if (value == kPsf1Separator) break;
      if (value == kPsf1StartSeq) {
        // Stays set until the glyph's separator, so the rest of the entry is read but not mapped:
        // 0041h FFFEh 0041h 0301h FFFFh maps U+0041 alone.
        in_sequence = true;
      } else if (!in_sequence) {
        Map(font, value, glyph);
      }
    }
  }
  return true;
}

// Decodes one UTF-8 character at `at`; nothing for a malformed or truncated one.
std::optional<char32_t> DecodeUtf8(std::span<const uint8_t> file, size_t& at) {
  // The caller guarantees at least one byte at `at`; `at` moves only on success.
  const uint8_t lead = file[at];
  int extra = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    value = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (at + 1 + extra > file.size()) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const uint8_t next = file[at + i];
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six low bits: C3h A9h starts as 3, then 3 << 6 | 29h gives
    // U+00E9.
    value = value << 6 | (next & 0x3F);
  }
  at += 1 + extra;
  return value;
}

// PSF2 table: per glyph, UTF-8 characters, FEh starting a sequence, FFh ending the entry.
bool ReadPsf2Table(std::span<const uint8_t> file, size_t at, PsfFont& font, std::string* error) {
  for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (at >= file.size()) {
        *error = "truncated Unicode table";
        return false;
      }
      // Neither marker can begin a UTF-8 character, so testing for them before decoding is
      // unambiguous; DecodeUtf8 would reject both as malformed.
      if (file[at] == kPsf2Separator) {
        ++at;
        break;
      }
      if (file[at] == kPsf2StartSeq) {
        ++at;
        in_sequence = true;
        continue;
      }
      const std::optional<char32_t> code_point = DecodeUtf8(file, at);
      if (!code_point) {
        *error = "malformed UTF-8 in Unicode table";
        return false;
      }
      if (!in_sequence) Map(font, *code_point, glyph);
    }
  }
  return true;
}

std::optional<PsfFont> ParsePsf1(std::span<const uint8_t> file, std::string* error) {
  constexpr size_t kHeaderBytes = 4;
  if (file.size() < kHeaderBytes) {
    *error = "truncated PSF1 header";
    return std::nullopt;
  }
  const uint8_t mode = file[2];
  PsfFont font;
  // PSF1 stores no glyph count or width: one mode bit chooses between 512 and 256 glyphs, and rows
  // are always one byte, which makes the height also the glyph's size in bytes.
  font.glyph_count = (mode & kPsf1Mode512) ? 512 : 256;
  font.width_px = 8;
  font.height_px = file[3];
  font.bytes_per_row = 1;
  font.bytes_per_glyph = file[3];
  if (font.height_px == 0) {
    *error = "PSF1 glyph height is zero";
    return std::nullopt;
  }
  if (!ReadBitmaps(file, kHeaderBytes, font, error)) return std::nullopt;
  // Either bit means that a table follows the bitmaps.
  if (mode & (kPsf1ModeHasTab | kPsf1ModeSeq)) {
    const size_t table = kHeaderBytes + font.bitmaps.size();
    if (!ReadPsf1Table(file, table, font, error)) return std::nullopt;
  }
  return font;
}

std::optional<PsfFont> ParsePsf2(std::span<const uint8_t> file, std::string* error) {
  constexpr size_t kHeaderBytes = 32;
  if (file.size() < kHeaderBytes) {
    *error = "truncated PSF2 header";
    return std::nullopt;
  }
  const uint32_t header_size = Le32(file, 8);
  const uint32_t flags = Le32(file, 12);
  const uint32_t length = Le32(file, 16);
  const uint32_t char_size = Le32(file, 20);
  const uint32_t height = Le32(file, 24);
  const uint32_t width = Le32(file, 28);
  // Rows are padded to whole bytes: a width of 12 gives (12 + 7) / 8 = 2, so a 12x22 glyph must
  // have a char_size of 44.
  const uint32_t row_bytes = (width + 7) / 8;
  // The limits on length and char_size keep the bitmap data within 256 MB and let both values fit
  // an int.
  if (header_size < kHeaderBytes || width == 0 || height == 0 || length == 0 || length > 65536 ||
      char_size != row_bytes * height || char_size > 4096) {
    *error = "implausible PSF2 header";
    return std::nullopt;
  }
  PsfFont font;
  font.glyph_count = int(length);
  font.width_px = int(width);
  font.height_px = int(height);
  font.bytes_per_row = int(row_bytes);
  font.bytes_per_glyph = int(char_size);
  // Glyphs start where the header says it ends, which may lie beyond the 32 bytes read here.
  if (!ReadBitmaps(file, header_size, font, error)) return std::nullopt;
  if (flags & kPsf2HasUnicodeTable) {
    const size_t table = header_size + font.bitmaps.size();
    if (!ReadPsf2Table(file, table, font, error)) return std::nullopt;
  }
  return font;
}

}  // namespace

std::optional<int> PsfFont::GlyphFor(char32_t code_point) const {
  // A lookup by find adds no entry for an unknown character, unlike operator[], which could not be
  // used in a const method anyway.
  const auto found = glyph_of.find(code_point);
  if (found == glyph_of.end()) return std::nullopt;
  return found->second;
}

std::optional<PsfFont> ParsePsf(std::span<const uint8_t> file, std::string* error) {
  if (file.size() >= 2 && file[0] == kPsf1Magic0 && file[1] == kPsf1Magic1) {
    return ParsePsf1(file, error);
  }
  // The size test must come first, since Le32 reads four bytes unchecked.
  if (file.size() >= 4 && Le32(file, 0) == kPsf2Magic) return ParsePsf2(file, error);
  *error = "not a PSF1 or PSF2 font";
  return std::nullopt;
}

}  // namespace fontgen
