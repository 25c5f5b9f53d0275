// Scan-out: memory to RGB scanlines, from the registers as they are programmed.
//
// The pipeline, per frame and per scanline:
//  1. At frame start the address counter is loaded from the start address latched at the
//     last retrace (CR0C/CR0D plus the CR08 byte pan), the row scan from CR08's preset,
//     and the pixel panning (AR13) is sampled; the frame's width and height come from
//     CR01 and the vertical display end.
//  2. Each scanline fetches one planar address per character clock: the counter (counting
//     every 1, 2 or 4 clocks) maps to memory in byte, word or doubleword mode, with the
//     row scan optionally in address bits 13/14.
//  3. The fetched bytes become pixels: four per clock from planes 0-3 in 256-colour mode,
//     eight planar bits per clock in 16-colour graphics, a glyph row in text mode
//     (text_scanout.cpp). The line is built a little wider than shown and the pixel
//     panning picks where the visible part begins.
//  4. Pixels pass the attribute palette, the PEL mask and the DAC through colour tables
//     rebuilt only when one of those changed.
//  5. After each scanline the row scan advances (twice as slowly with CR09 bit 7); past the
//     maximum scan line the row start moves by 2 x CR13; at the line compare the counter
//     and row scan restart at 0 for the lower window.
#include <algorithm>
#include <cstring>

#include "pc/vga/beam.h"
#include "pc/vga/vga.h"

namespace pc {

using namespace vga;

namespace {

bool Is256Color(uint8_t mode_control) {
  return (mode_control & kAttr256Color) != 0;
}
bool IsGraphics(uint8_t mode_control) {
  return (mode_control & kAttrGraphics) != 0;
}

}  // namespace

ScanCursor Vga::FrameCursor(uint16_t start_address, uint8_t pixel_panning,
                            uint8_t preset_row_scan) const {
  ScanCursor cursor;
  cursor.row_ma = start_address;
  cursor.row_scan = preset_row_scan & 0x1F;
  cursor.pixel_panning = pixel_panning;
  cursor.frame_number = frame_number_;
  return cursor;
}

FrameGeometry Vga::CurrentGeometry(const FrameTiming& timing) const {
  const uint8_t mode = attr_.regs[kAttrModeControl];
  int pixels_per_char = 8;
  if (Is256Color(mode)) {
    pixels_per_char = 4;  // each pixel two dots wide
  } else if (!IsGraphics(mode)) {
    pixels_per_char = timing.dots_per_char;
  }
  FrameGeometry geometry;
  geometry.width = timing.display_chars * pixels_per_char;
  geometry.height = timing.display_lines;
  return geometry;
}

void Vga::RenderLines(ScanCursor& cursor, int line_count, uint32_t* pixels, int width) {
  if (colors_dirty_) RebuildColorTables();
  for (int i = 0; i < line_count; ++i) {
    RenderLine(cursor, pixels + static_cast<size_t>(cursor.line) * width, width);
    AdvanceCursor(cursor);
  }
}

void Vga::RenderLine(const ScanCursor& cursor, uint32_t* out, int width) {
  if ((seq_[kSeqReset] & 3) != 3 || (seq_[kSeqClockingMode] & kSeqScreenOff)) {
    // A sequencer in reset or with the screen turned off sends no video.
    std::fill(out, out + width, 0u);
    return;
  }
  if (!attr_.palette_source) {
    // While the palette is being addressed the display shows the overscan colour.
    std::fill(out, out + width, overscan_rgb_);
    return;
  }
  const uint8_t mode = attr_.regs[kAttrModeControl];
  if (Is256Color(mode)) {
    Render256Line(cursor, out, width);
  } else if (IsGraphics(mode)) {
    RenderPlanarLine(cursor, out, width);
  } else {
    RenderTextLine(cursor, out, width);
  }
}

void Vga::AdvanceCursor(ScanCursor& cursor) const {
  const int line = cursor.line++;
  const uint8_t overflow = crtc_[kCrtcOverflow];
  const uint8_t max_scan = crtc_[kCrtcMaxScanLine];
  const int line_compare =
      crtc_[kCrtcLineCompare] | ((overflow >> 4) & 1) << 8 | ((max_scan >> 6) & 1) << 9;
  if (line == line_compare) {
    // The split: the lower window starts at address 0, row scan 0, on the next line.
    cursor.row_ma = 0;
    cursor.row_scan = 0;
    cursor.repeat_phase = false;
    cursor.lower_window = true;
    return;
  }
  if (max_scan & kCrtcDoubleScan) {
    cursor.repeat_phase = !cursor.repeat_phase;
    if (cursor.repeat_phase) return;
  }
  if (cursor.row_scan == (max_scan & 0x1F)) {
    cursor.row_scan = 0;
    cursor.row_ma = static_cast<uint16_t>(cursor.row_ma + 2 * crtc_[kCrtcOffset]);
  } else {
    cursor.row_scan = (cursor.row_scan + 1) & 0x1F;
  }
}

void Vga::Render256Line(const ScanCursor& cursor, uint32_t* out, int width) {
  const bool no_pan = cursor.lower_window && (attr_.regs[kAttrModeControl] & kAttrPanCompat);
  // Panning counts half pixels in 256-colour mode: 0, 2, 4, 6 shift by 0 to 3 pixels.
  const int pan = no_pan ? 0 : (cursor.pixel_panning & 7) >> 1;
  const int chars = (width + pan + 3) / 4;
  const std::array<uint32_t, kPlaneSize>& planes = *planes_;
  uint8_t* bytes = line_bytes_.data();
  const uint8_t cr14 = crtc_[kCrtcUnderline];
  const uint8_t cr17 = crtc_[kCrtcModeControl];
  const int shift = CountShift(cr14, cr17);
  const bool plain_byte_mode =
      shift == 0 && !(cr14 & kCrtcDwordMode) && (cr17 & (kCrtcByteMode | 0x03)) == 0x43;
  const uint32_t* lut = lut256_.data();
  // One character clock fetches planes 0-3 of one address: four pixels, left to right.
  if (plain_byte_mode && pan == 0 && width % 4 == 0) {
    // Mode X without panning: straight from the plane words to the line.
    uint16_t ma = cursor.row_ma;
    for (int c = 0; c < width / 4; ++c, ++ma) {
      const uint32_t word = planes[ma];
      out[4 * c + 0] = lut[word & 0xFF];
      out[4 * c + 1] = lut[(word >> 8) & 0xFF];
      out[4 * c + 2] = lut[(word >> 16) & 0xFF];
      out[4 * c + 3] = lut[word >> 24];
    }
    return;
  }
  if (plain_byte_mode) {
    uint16_t ma = cursor.row_ma;
    for (int c = 0; c < chars; ++c, ++ma) std::memcpy(bytes + 4 * c, &planes[ma], 4);
  } else {
    for (int c = 0; c < chars; ++c) {
      const uint16_t ma = static_cast<uint16_t>(cursor.row_ma + (c >> shift));
      std::memcpy(bytes + 4 * c, &planes[ScanAddress(ma, cursor.row_scan, cr14, cr17)], 4);
    }
  }
  const uint8_t* source = bytes + pan;
  for (int x = 0; x < width; ++x) out[x] = lut[source[x]];
}

void Vga::RenderPlanarLine(const ScanCursor& cursor, uint32_t* out, int width) {
  const bool no_pan = cursor.lower_window && (attr_.regs[kAttrModeControl] & kAttrPanCompat);
  const int pan = no_pan ? 0 : cursor.pixel_panning & 7;
  const int chars = (width + pan + 7) / 8;
  const std::array<uint32_t, kPlaneSize>& planes = *planes_;
  uint8_t* bytes = line_bytes_.data();
  const uint8_t cr14 = crtc_[kCrtcUnderline];
  const uint8_t cr17 = crtc_[kCrtcModeControl];
  const int shift = CountShift(cr14, cr17);
  // Eight pixels per character clock, bit 7 leftmost, plane n giving colour bit n.
  for (int c = 0; c < chars; ++c) {
    const uint16_t ma = static_cast<uint16_t>(cursor.row_ma + (c >> shift));
    const uint32_t cell = planes[ScanAddress(ma, cursor.row_scan, cr14, cr17)];
    for (int i = 0; i < 8; ++i) {
      const int bit = 7 - i;
      bytes[8 * c + i] =
          static_cast<uint8_t>(((cell >> bit) & 1) | ((cell >> (7 + bit)) & 2) |
                               ((cell >> (14 + bit)) & 4) | ((cell >> (21 + bit)) & 8));
    }
  }
  const uint8_t* source = bytes + pan;
  for (int x = 0; x < width; ++x) out[x] = lut16_[source[x]];
}

Frame Vga::RenderNow() {
  Frame frame;
  RenderNow(frame);
  return frame;
}

void Vga::RenderNow(Frame& frame) {
  const FrameTiming timing = ComputeFrameTiming(misc_, seq_[kSeqClockingMode], crtc_);
  const FrameGeometry geometry = CurrentGeometry(timing);
  ScanCursor cursor =
      FrameCursor(CrtcStartAddress(), attr_.regs[kAttrPixelPanning], crtc_[kCrtcPresetRowScan]);
  frame.width = geometry.width;
  frame.height = geometry.height;
  frame.pixels.resize(static_cast<size_t>(geometry.width) * geometry.height);
  frame.start_ps = clock_.start_ps;
  frame.end_ps = frame_end_ps_;
  frame.number = frame_number_;
  RenderLines(cursor, geometry.height, frame.pixels.data(), geometry.width);
}

}  // namespace pc
