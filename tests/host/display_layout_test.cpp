// The 4:3 letterbox and the integer prescale for window and frame sizes.
#include "host/display_layout.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(DisplayLayout, LetterboxAndPrescale) {
  struct Case {
    int output_width, output_height, frame_width, frame_height, max_texture;
    DisplayLayout expected;
  };
  const Case kCases[] = {
      // The default window: 960x720 exactly 4:3; 320x400 prescales 3x2 to 960x800.
      {960, 720, 320, 400, 0, {0, 0, 960, 720, 3, 2}},
      // Wide: bars left and right.
      {1920, 1080, 320, 400, 0, {240, 0, 1440, 1080, 5, 3}},
      // Tall: bars above and below.
      {800, 1000, 720, 400, 0, {0, 200, 800, 600, 2, 2}},
      // Smaller than the frame: no prescale, a plain downscale.
      {320, 240, 720, 400, 0, {0, 0, 320, 240, 1, 1}},
      // Exact multiples need no more than the multiple.
      {1280, 960, 320, 480, 0, {0, 0, 1280, 960, 4, 2}},
      // The renderer's largest texture caps the factors.
      {3840, 2160, 320, 400, 2048, {480, 0, 2880, 2160, 6, 5}},
      {0, 0, 320, 200, 0, {0, 0, 0, 0, 1, 1}},
  };
  for (const Case& c : kCases) {
    const DisplayLayout layout = ComputeDisplayLayout(c.output_width, c.output_height,
                                                      c.frame_width, c.frame_height, c.max_texture);
    EXPECT_EQ(layout.x, c.expected.x) << c.output_width << "x" << c.output_height;
    EXPECT_EQ(layout.y, c.expected.y) << c.output_width << "x" << c.output_height;
    EXPECT_EQ(layout.width, c.expected.width) << c.output_width << "x" << c.output_height;
    EXPECT_EQ(layout.height, c.expected.height) << c.output_width << "x" << c.output_height;
    EXPECT_EQ(layout.prescale_x, c.expected.prescale_x) << c.output_width << "x" << c.output_height;
    EXPECT_EQ(layout.prescale_y, c.expected.prescale_y) << c.output_width << "x" << c.output_height;
    // Without a texture limit the prescaled frame covers the picture, so the linear step
    // only ever shrinks.
    if (c.max_texture == 0) {
      EXPECT_GE(c.frame_width * layout.prescale_x, layout.width);
      EXPECT_GE(c.frame_height * layout.prescale_y, layout.height);
    }
  }
}

}  // namespace
}  // namespace host
