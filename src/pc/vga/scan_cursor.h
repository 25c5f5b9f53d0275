// The beam's vertical position inside a frame as the scan-out walks it (scanline, address
// counter at the start of the character row, row scan), a frame's pixel geometry, and the
// CRTC's mapping from its address counter to a planar address.
#pragma once

#include <cstdint>

#include "pc/vga/registers.h"

namespace pc::vga {

struct FrameGeometry {
  int width = 0;   // pixels per scanline
  int height = 0;  // scanlines displayed
};

struct ScanCursor {
  int line = 0;               // the next scanline to draw
  uint16_t row_ma = 0;        // address counter at the start of the character row
  uint8_t row_scan = 0;       // scanline within the character row
  bool repeat_phase = false;  // CR09 bit 7: the second pass of a doubled scanline
  bool lower_window = false;  // below the line compare split
  uint8_t pixel_panning = 0;  // AR13 as it was at frame start
  uint64_t frame_number = 0;  // for the blink and cursor phases
};

// The address counter to memory: doubleword mode (CR14 bit 6) shifts by two with MA15-14
// in bits 1-0, word mode (CR17 bit 6 clear) by one with MA13 or MA15 in bit 0, byte mode
// uses it as it is; CR17 bits 0/1 clear put row-scan bits 0/1 into address bits 13/14.
inline uint16_t ScanAddress(uint16_t ma, uint8_t row_scan, uint8_t cr14, uint8_t cr17) {
  uint32_t address = ma;
  if (cr14 & kCrtcDwordMode) {
    address = ((ma << 2) & 0xFFFC) | ((ma >> 14) & 3);
  } else if (!(cr17 & kCrtcByteMode)) {
    address = ((ma << 1) & 0xFFFF) | (((cr17 & kCrtcAddressWrap) ? ma >> 15 : ma >> 13) & 1);
  }
  if (!(cr17 & 0x01)) address = (address & ~0x2000u) | uint32_t{row_scan & 1u} << 13;
  if (!(cr17 & 0x02)) address = (address & ~0x4000u) | uint32_t{row_scan & 2u} << 13;
  return static_cast<uint16_t>(address);
}

// Character clocks per address counter step, as a shift: CR14 bit 5 counts by 4, CR17
// bit 3 by 2.
inline int CountShift(uint8_t cr14, uint8_t cr17) {
  if (cr14 & kCrtcCountBy4) return 2;
  return (cr17 & kCrtcCountBy2) ? 1 : 0;
}

}  // namespace pc::vga
