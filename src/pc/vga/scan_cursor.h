// The beam's vertical position inside a frame as the scan-out walks it (scanline, address
// counter at the start of the character row, row scan), and a frame's pixel geometry.
#pragma once

#include <cstdint>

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

}  // namespace pc::vga
