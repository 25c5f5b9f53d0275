// Text-mode scan-out: per character clock a character (plane 0) and attribute (plane 1)
// from the word-mode address, a glyph row from the font in plane 2 (32 bytes per
// character, the map chosen by SR3 and attribute bit 3), 8- or 9-dot cells with the
// line-graphics rule for the 9th column, blink, underline and the cursor.
#include <cstring>

#include "pc/vga/beam.h"
#include "pc/vga/vga.h"

namespace pc {

using namespace vga;

namespace {

// SR3 map number to its plane-2 offset: 0-3 at 16 KB steps, 4-7 8 KB above those.
uint32_t FontOffset(int map) {
  return uint32_t((map & 3) << 14 | (map & 4) << 11);
}

constexpr int kBlinkHalfPeriodFrames = 16;

}  // namespace

void Vga::RenderTextLine(const ScanCursor& cursor, uint32_t* out, int width) {
  const uint8_t mode = attr_.regs[kAttrModeControl];
  const int dots = (seq_[kSeqClockingMode] & kSeqClock8Dot) ? 8 : 9;
  const bool no_pan = cursor.lower_window && (mode & kAttrPanCompat);
  int pan = 0;
  if (!no_pan) {
    // 9-dot cells pan by 8 = none, 0-7 = 1-8 dots; 8-dot cells by 0-7.
    const int value = cursor.pixel_panning & 0x0F;
    pan = dots == 9 ? (value >= 8 ? 0 : value + 1) : value & 7;
  }
  const int chars = (width + pan + dots - 1) / dots;

  const uint8_t char_map = seq_[kSeqCharMapSelect];
  // Attribute bit 3 set selects map A (SR3 bits 5, 3-2), clear map B (bits 4, 1-0).
  const uint32_t font_a = FontOffset((char_map >> 2 & 3) | (char_map >> 3 & 4));
  const uint32_t font_b = FontOffset((char_map & 3) | (char_map >> 2 & 4));
  const uint8_t row = cursor.row_scan;
  const bool blink_enabled = (mode & kAttrBlink) != 0;
  const bool blink_shown = (cursor.frame_number / kBlinkHalfPeriodFrames) % 2 == 0;
  const bool line_graphics = (mode & kAttrLineGraphics) != 0;
  const uint8_t underline_row = crtc_[kCrtcUnderline] & 0x1F;

  const uint8_t cursor_start = crtc_[kCrtcCursorStart];
  const uint8_t cursor_end = crtc_[kCrtcCursorEnd];
  const bool cursor_row = !(cursor_start & 0x20) && (cursor_start & 0x1F) <= row &&
                          row <= (cursor_end & 0x1F) && blink_shown;
  // CR0B bits 6-5 skew the cursor right by whole characters.
  const uint16_t cursor_ma = static_cast<uint16_t>(
      (crtc_[kCrtcCursorHigh] << 8 | crtc_[kCrtcCursorLow]) + ((cursor_end >> 5) & 3));

  const std::array<uint32_t, kPlaneSize>& planes = *planes_;
  const uint8_t cr14 = crtc_[kCrtcUnderline];
  const uint8_t cr17 = crtc_[kCrtcModeControl];
  const int shift = CountShift(cr14, cr17);
  // Unpanned lines of whole cells are drawn straight into the frame.
  const bool direct = pan == 0 && chars * dots == width;
  uint32_t* line = direct ? out : line_rgb_.data();
  for (int c = 0; c < chars; ++c) {
    const uint16_t ma = static_cast<uint16_t>(cursor.row_ma + (c >> shift));
    const uint32_t cell = planes[ScanAddress(ma, row, cr14, cr17)];
    const uint8_t character = static_cast<uint8_t>(cell);
    const uint8_t attribute = static_cast<uint8_t>(cell >> 8);
    const uint32_t font = (attribute & 0x08) ? font_a : font_b;
    uint32_t glyph = (planes[(font + character * 32u + row) & 0xFFFF] >> 16) & 0xFF;
    // The 9th dot repeats the 8th for the line-drawing characters, else is background.
    glyph <<= 1;
    if (line_graphics && character >= 0xC0 && character <= 0xDF) glyph |= (glyph >> 1) & 1;
    int background = attribute >> 4;
    if (blink_enabled) background &= 7;
    // The monochrome underline survives in colour modes: attribute x000x001.
    if ((attribute & 0x77) == 0x01 && row == underline_row) glyph = 0x1FF;
    if (blink_enabled && (attribute & 0x80) && !blink_shown) glyph = 0;
    if (cursor_row && ma == cursor_ma) glyph = 0x1FF;
    const uint32_t fg = lut16_[attribute & 0x0F];
    const uint32_t bg = lut16_[background];
    const uint32_t flip = fg ^ bg;
    // Bits 8..1 are dots 0..7, bit 0 the 9th dot; a set bit selects the foreground.
    uint32_t* dot = line + c * dots;
    for (int d = 0; d < 8; ++d) dot[d] = bg ^ (flip & (0u - ((glyph >> (8 - d)) & 1)));
    if (dots == 9) dot[8] = bg ^ (flip & (0u - (glyph & 1)));
  }
  if (!direct) std::memcpy(out, line + pan, sizeof(uint32_t) * static_cast<size_t>(width));
}

}  // namespace pc
