// INT 10h text output: scrolling a window (AH=06h), reading the cell under the cursor
// (AH=08h) and teletype output (AH=0Eh). Text modes address cells at B800 (character
// byte, then attribute byte); mode 13h draws 8x8 glyphs into its 320-pixel rows at A000.
#include "pc/bios/bios.h"
#include "pc/bios/rom_fonts.h"
#include "pc/control_codes.h"
#include "pc/machine.h"

namespace pc {
namespace {

constexpr uint32_t kGraphicsWidth = 320;
constexpr uint32_t kGlyphSize = 8;

}  // namespace

void Bios::ScrollUp(const TextRect& rect, uint8_t lines, uint8_t attribute) {
  if (rect.top > rect.bottom || rect.left > rect.right || rect.bottom >= data_.rows ||
      rect.right >= data_.columns) {
    return;
  }
  const int height = rect.bottom - rect.top + 1;
  // Zero lines, or more than the window holds, blanks the whole window.
  const uint8_t shift = (lines == 0 || lines >= height) ? static_cast<uint8_t>(height) : lines;
  if (text_mode()) {
    ScrollTextUp(rect, shift, attribute);
  } else {
    ScrollGraphicsUp(rect, shift, attribute);
  }
}

void Bios::ScrollTextUp(const TextRect& rect, uint8_t lines, uint8_t attribute) {
  const uint32_t row_bytes = data_.columns * 2u;
  const uint32_t width = rect.right - rect.left + 1u;
  for (int row = rect.top; row + lines <= rect.bottom; ++row) {
    const uint32_t to = kTextMemory + row * row_bytes + rect.left * 2u;
    const uint32_t from = to + lines * row_bytes;
    for (uint32_t cell = 0; cell < width; ++cell) {
      const uint8_t character = machine_.ReadMemory8(from + cell * 2);
      const uint8_t cell_attribute = machine_.ReadMemory8(from + cell * 2 + 1);
      machine_.FillMemory16(to + cell * 2, static_cast<uint16_t>(cell_attribute << 8 | character),
                            1);
    }
  }
  const uint16_t blank = static_cast<uint16_t>(attribute << 8 | ' ');
  for (int row = rect.bottom - lines + 1; row <= rect.bottom; ++row) {
    machine_.FillMemory16(kTextMemory + row * row_bytes + rect.left * 2u, blank, width);
  }
}

void Bios::ScrollGraphicsUp(const TextRect& rect, uint8_t lines, uint8_t color) {
  const uint32_t x = rect.left * kGlyphSize;
  const uint32_t width = (rect.right - rect.left + 1u) * kGlyphSize;
  const uint32_t first_y = rect.top * kGlyphSize;
  const uint32_t end_y = (rect.bottom + 1u) * kGlyphSize;
  const uint32_t shift = lines * kGlyphSize;
  for (uint32_t y = first_y; y + shift < end_y; ++y) {
    const uint32_t to = kGraphicsMemory + y * kGraphicsWidth + x;
    const uint32_t from = to + shift * kGraphicsWidth;
    for (uint32_t i = 0; i < width; ++i) {
      machine_.WriteMemory8(to + i, machine_.ReadMemory8(from + i));
    }
  }
  for (uint32_t y = end_y - shift; y < end_y; ++y) {
    const uint32_t at = kGraphicsMemory + y * kGraphicsWidth + x;
    for (uint32_t i = 0; i < width; ++i) machine_.WriteMemory8(at + i, color);
  }
}

uint16_t Bios::ReadCellAtCursor() {
  // Graphics modes have no character cells to read back.
  if (!text_mode()) return 0;
  const uint32_t at = kTextMemory + (data_.cursor_row * data_.columns + data_.cursor_column) * 2u;
  const uint8_t character = machine_.ReadMemory8(at);
  const uint8_t attribute = machine_.ReadMemory8(at + 1);
  return static_cast<uint16_t>(attribute << 8 | character);
}

void Bios::DrawGraphicsGlyph(uint8_t row, uint8_t column, uint8_t character, uint8_t color) {
  const uint8_t* glyph = kRomFont8x8 + character * kRomFont8x8Height;
  const uint32_t origin = kGraphicsMemory + row * kGlyphSize * kGraphicsWidth + column * kGlyphSize;
  for (uint32_t y = 0; y < kGlyphSize; ++y) {
    for (uint32_t x = 0; x < kGlyphSize; ++x) {
      const bool set = (glyph[y] & (0x80u >> x)) != 0;
      machine_.WriteMemory8(origin + y * kGraphicsWidth + x, set ? color : 0);
    }
  }
}

void Bios::WriteTeletype(uint8_t character, uint8_t color) {
  uint8_t row = data_.cursor_row;
  uint8_t column = data_.cursor_column;
  bool line_feed = false;
  switch (character) {
    case kBell:
      return;  // the speaker beeps; the screen and cursor stay as they are
    case kBackspace:
      if (column > 0) --column;
      break;
    case kCarriageReturn:
      column = 0;
      break;
    case kLineFeed:
      line_feed = true;
      break;
    default: {
      if (text_mode()) {
        // Only the character byte: the cell keeps its attribute.
        machine_.WriteMemory8(kTextMemory + (row * data_.columns + column) * 2u, character);
      } else {
        DrawGraphicsGlyph(row, column, character, color);
      }
      if (++column >= data_.columns) {
        column = 0;
        line_feed = true;
      }
      break;
    }
  }
  if (line_feed) {
    if (row + 1 < data_.rows) {
      ++row;
    } else {
      // The new bottom line takes the attribute of the cell under the cursor.
      data_.cursor_row = row;
      data_.cursor_column = column;
      const uint8_t attribute = text_mode() ? static_cast<uint8_t>(ReadCellAtCursor() >> 8) : 0;
      ScrollUp(TextRect{0, 0, static_cast<uint8_t>(data_.rows - 1),
                        static_cast<uint8_t>(data_.columns - 1)},
               1, attribute);
    }
  }
  SetCursor(row, column);
}

}  // namespace pc
