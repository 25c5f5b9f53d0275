// The 4:3 letterbox and the prescale factors.
#include "host/display_layout.h"

#include <algorithm>

namespace host {
namespace {

// Fits a centred 4:3 picture into the output and finds a whole-number scale for each frame axis.
// The factor is rounded up, so 1440 over 320 gives 5, then limited by a positive max_texture, but
// never drops below 1.
int PrescaleFactor(int target, int source, int max_texture) {
  if (source <= 0) return 1;
  int factor = std::max(1, (target + source - 1) / source);
  if (max_texture > 0) factor = std::max(1, std::min(factor, max_texture / source));
  return factor;
}

}  // namespace

DisplayLayout ComputeDisplayLayout(int output_width, int output_height, int frame_width,
                                   int frame_height, int max_texture) {
  DisplayLayout layout;
  if (output_width <= 0 || output_height <= 0) return layout;
  // Wider than 4:3: bars left and right; taller: bars above and below.
  if (static_cast<long long>(output_width) * 3 >= static_cast<long long>(output_height) * 4) {
    layout.height = output_height;
    // Adding 1 before dividing by 3 rounds to the nearest pixel. A 1920x1080 output gives 4321 / 3
    // = 1440, leaving bars of 240.
    layout.width = std::min(output_width, (output_height * 4 + 1) / 3);
  } else {
    layout.width = output_width;
    layout.height = std::min(output_height, (output_width * 3 + 2) / 4);
  }
  layout.x = (output_width - layout.width) / 2;
  layout.y = (output_height - layout.height) / 2;
  layout.prescale_x = PrescaleFactor(layout.width, frame_width, max_texture);
  layout.prescale_y = PrescaleFactor(layout.height, frame_height, max_texture);
  return layout;
}

}  // namespace host
