// Where a frame goes in the window: the largest 4:3 rectangle that fits, centred with black
// bars, and the integer prescale that keeps pixels sharp before the final smooth scale.
#pragma once

namespace host {

struct DisplayLayout {
  // The 4:3 picture rectangle in output pixels.
  int x = 0, y = 0, width = 0, height = 0;
  // The frame is first enlarged by whole factors with nearest-neighbour sampling to at
  // least the rectangle's size, then scaled down to it linearly: each source pixel then
  // spreads over several output pixels with only its edges blended.
  int prescale_x = 1, prescale_y = 1;
};

// output_* the window's drawable size, frame_* the frame's pixels and scanlines,
// max_texture the largest texture side the renderer takes (0 for no limit).
DisplayLayout ComputeDisplayLayout(int output_width, int output_height, int frame_width,
                                   int frame_height, int max_texture);

}  // namespace host
