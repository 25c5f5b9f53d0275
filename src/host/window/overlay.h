// The on-screen display: the part, the time, the profile, the pacing, the module's position
// and a tracker view of the playing pattern (rows scrolling with the playing row
// highlighted, each channel's note, instrument and effect, a level meter per channel). Drawn
// by the host in window pixels with the ROM's 8x16 font scaled by a whole factor, never into
// the VGA. Pure drawing: the window blends the result over its picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/window/viewer_status.h"

namespace host {

struct OverlayInfo {
  int part_count = 0;
  std::string profile;  // "486", "isa", "instant"
  bool paused = false;
  bool fast_forward = false;
};

// A drawn panel: width x height pixels, 0xAARRGGBB (alpha 0 lets the picture through).
struct OverlayImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The panel's text, line by line (the tracker rows included), as it is drawn. compact: one
// note per channel, for windows too narrow for whole cells.
std::vector<std::string> OverlayLines(const ViewerStatus& status, const OverlayInfo& info,
                                      bool compact, int tracker_rows);

// Draws the panel for a window of window_width x window_height pixels: the largest whole
// font scale at which it fits (the compact tracker and the 8x8 font below that), at most
// a third of the window's height at scales above 1.
void DrawOverlay(const ViewerStatus& status, const OverlayInfo& info, int window_width,
                 int window_height, OverlayImage& out);

// Blends image onto an xRGB picture at (x, y), clipped to it.
void BlendOverlay(const OverlayImage& image, uint32_t* pixels, int pitch, int width, int height,
                  int x, int y);

}  // namespace host
