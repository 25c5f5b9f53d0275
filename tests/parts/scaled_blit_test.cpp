// ScaledBlit: the source step of each destination pixel (real scales, nearest with halves
// to even, as the double arithmetic gives them) and the block it draws on the page.
#include "parts/scaled_blit.h"

#include <vector>

#include "part_support.h"

namespace {

using namespace parts_testing;

TEST(ScaledBlit, SourceStepIsTheNearestOfIndexOverScale) {
  struct Case {
    int16_t index, dest, source, step;
  };
  const Case kCases[] = {
      {0, 64, 33, 0},
      {64, 64, 33, 33},  // the first tile: 64 / (64 / 33) lands on the last source column
      {32, 64, 17, 8},   // 8.5: halves go to the even neighbour
      {20, 40, 11, 6},   // 5.5
      {16, 64, 18, 4},   // 4.5
      {35, 40, 12, 10},  // 10.5
      {1, 40, 20, 0},    // 0.5
      {7, 40, 20, 4},    // 3.5
      {40, 40, 50, 50},  // shrinking: the last row of the widest window
      {64, 64, 79, 79},
      // The quotient by a rounded scale is not the exact fraction: 1 / (2 / 49) is a hair
      // above 24.5 and 3 / (6 / 59) a hair below 29.5.
      {1, 2, 49, 25},
      {3, 6, 59, 29},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ScaledBlitSourceStep(c.index, ScaledBlitScale(c.dest, c.source)), c.step)
        << c.index << " of " << c.dest << " over " << c.source;
  }
}

TEST(ScaledBlit, DrawsTheStretchedWindowAndNothingElse) {
  PartMachine m;
  const std::vector<uint8_t> image = PatternImage();
  MxSetDrawPage(1);
  // Scales of 1/2: destination pixel (j, i) takes source (1 + 2j, 2 + 2i).
  ScaledBlit(3, 2, 10, 20, 6, 4, 1, 2, image.data());
  for (uint16_t i = 0; i <= 2; ++i) {
    for (uint16_t j = 0; j <= 3; ++j) {
      EXPECT_EQ(PagePixel(m, 1, 10 + j, 20 + i), image[(2 + 2 * i) * 160 + 1 + 2 * j])
          << j << "," << i;
    }
  }
  EXPECT_EQ(PagePixel(m, 1, 14, 20), 0);
  EXPECT_EQ(PagePixel(m, 1, 9, 20), 0);
  EXPECT_EQ(PagePixel(m, 1, 10, 23), 0);
  EXPECT_EQ(PagePixel(m, 1, 10, 19), 0);
  // Page 0 is not the draw page.
  EXPECT_EQ(PagePixel(m, 0, 10, 20), 0);
}

TEST(ScaledBlit, NegativeSizeDrawsNothing) {
  PartMachine m;
  const std::vector<uint8_t> image = PatternImage();
  ScaledBlit(-1, 5, 0, 0, 4, 4, 0, 0, image.data());
  ScaledBlit(5, -1, 0, 0, 4, 4, 0, 0, image.data());
  for (uint16_t y = 0; y < 8; ++y) {
    for (uint16_t x = 0; x < 8; ++x) EXPECT_EQ(PagePixel(m, 0, x, y), 0);
  }
}

}  // namespace
