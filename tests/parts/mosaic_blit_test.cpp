// MosaicBlit: which blocks a pass draws, where their squares lie after the cut at the
// page edge, and the page after the coarsest and the finest pass.
#include "parts/mosaic_blit.h"

#include <vector>

#include "part_support.h"

namespace {

using namespace parts_testing;

TEST(MosaicBlit, SquaresOfABlock) {
  struct Case {
    int16_t b, i, j;
    bool drawn;
    uint16_t x1, y1, x2, y2;
    int32_t source;
  };
  const Case kCases[] = {
      {80, 0, 0, true, 0, 0, 159, 159, 0},
      {80, 0, 1, true, 160, 0, 319, 159, 80},
      {80, 0, 2, false, 0, 0, 0, 0, 0},           // source column 160 is outside the image
      {80, 1, 0, true, 0, 160, 159, 199, 12800},  // cut at row 199
      {80, 1, 1, true, 160, 160, 319, 199, 12880},
      {80, 2, 0, false, 0, 0, 0, 0, 0},
      {3, 33, 53, true, 318, 198, 319, 199, 15999},  // cut on both sides
      {7, 14, 0, true, 0, 196, 13, 199, 98 * 160},
      {1, 99, 159, true, 318, 198, 319, 199, 15999},
      {1, 100, 0, false, 0, 0, 0, 0, 0},
      {1, 0, 160, false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    MosaicSquare square;
    ASSERT_EQ(MosaicSquareFor(c.b, c.b, 160, 100, c.i, c.j, square), c.drawn)
        << c.b << ": " << c.i << "," << c.j;
    if (!c.drawn) continue;
    EXPECT_EQ(square.X1, c.x1);
    EXPECT_EQ(square.Y1, c.y1);
    EXPECT_EQ(square.X2, c.x2);
    EXPECT_EQ(square.Y2, c.y2);
    EXPECT_EQ(square.Source, c.source);
  }
}

TEST(MosaicBlit, CoarsestPassCoversThePageWithFourSquares) {
  PartMachine m;
  const std::vector<uint8_t> image = PatternImage();
  MxSetDrawPage(0);
  MosaicBlit(80, 80, 160, 100, image.data());
  struct Probe {
    uint16_t x, y;
    int32_t source;
  };
  const Probe kProbes[] = {{0, 0, 0},         {159, 159, 0},    {160, 0, 80},
                           {319, 159, 80},    {0, 199, 12800},  {159, 160, 12800},
                           {160, 160, 12880}, {319, 199, 12880}};
  for (const Probe& p : kProbes) {
    EXPECT_EQ(PagePixel(m, 0, p.x, p.y), image[p.source]) << p.x << "," << p.y;
  }
  // Nothing spills past row 199 into the page below.
  for (uint16_t x = 0; x < 320; ++x) ASSERT_EQ(PagePixel(m, 1, x, 0), 0) << x;
}

TEST(MosaicBlit, FinestPassIsThePictureAtTwiceItsSize) {
  PartMachine m;
  const std::vector<uint8_t> image = PatternImage();
  MxSetDrawPage(0);
  MosaicBlit(1, 1, 160, 100, image.data());
  for (uint16_t y = 0; y < 200; ++y) {
    for (uint16_t x = 0; x < 320; ++x) {
      ASSERT_EQ(PagePixel(m, 0, x, y), image[(y / 2) * 160 + x / 2]) << x << "," << y;
    }
  }
  for (uint16_t x = 0; x < 320; ++x) ASSERT_EQ(PagePixel(m, 1, x, 0), 0) << x;
}

}  // namespace
