// MxDrawBitmap and MxDrawBitmapTransparent: the four plane passes put every bitmap byte on
// its pixel for any width and start plane, and the transparent form skips only zeros.
#include <vector>

#include "modex_fixture.h"

namespace modex_test {
namespace {

struct BitmapCase {
  uint16_t x, y, width, height;
};

const BitmapCase kBitmapCases[] = {
    {0, 0, 5, 3},   // 2 pixels per row in the first pass, 1 in the others
    {3, 2, 5, 3},   // starts on plane 3: the second pass moves one byte right
    {1, 10, 1, 4},  // passes 1 to 3 draw nothing
    {2, 10, 3, 2}, {4, 20, 8, 8}, {7, 30, 13, 5}, {310, 190, 10, 10}, {0, 0, 320, 200},
};

std::vector<uint8_t> MakeBitmap(const BitmapCase& c, bool with_zeros) {
  std::vector<uint8_t> bitmap(c.width * c.height);
  for (size_t i = 0; i < bitmap.size(); ++i) {
    bitmap[i] = static_cast<uint8_t>(i * 37 + 11);
    if (with_zeros && i % 3 == 0) bitmap[i] = 0;
    if (with_zeros && i % 7 == 1) bitmap[i] = 255;
  }
  return bitmap;
}

class BitmapsTest : public ModexTest {
 protected:
  BitmapsTest() {
    EXPECT_TRUE(MxSetMode(0, 320, 200, 4));
    for (int page = 0; page < 4; ++page) FillPattern(page, 320, 200, page);
    MxSetDrawPage(1);
  }

  void Run(bool transparent) {
    for (const BitmapCase& c : kBitmapCases) {
      SCOPED_TRACE(testing::Message()
                   << c.width << "x" << c.height << " at (" << c.x << ", " << c.y << ")");
      const std::vector<uint8_t> bitmap = MakeBitmap(c, transparent);
      VideoImage expected = Snapshot();
      if (transparent) {
        MxDrawBitmapTransparent(bitmap.data(), c.x, c.y, c.width, c.height);
      } else {
        MxDrawBitmap(bitmap.data(), c.x, c.y, c.width, c.height);
      }
      for (uint16_t row = 0; row < c.height; ++row) {
        for (uint16_t column = 0; column < c.width; ++column) {
          const uint8_t value = bitmap[row * c.width + column];
          if (transparent && value == 0) continue;
          expected.Pixel(1, c.x + column, c.y + row) = value;
        }
      }
      ExpectVideo(expected);
    }
  }
};

TEST_F(BitmapsTest, DrawsEveryByteOnItsPixel) {
  Run(false);
}

TEST_F(BitmapsTest, TransparentSkipsZeroAndDrawsEverythingElse) {
  Run(true);
}

TEST_F(BitmapsTest, OpaqueDrawsZeros) {
  const uint8_t bitmap[] = {0, 0, 0, 0, 0, 0};
  MxDrawBitmap(bitmap, 1, 1, 3, 2);
  for (uint16_t y = 1; y <= 2; ++y) {
    for (uint16_t x = 1; x <= 3; ++x) EXPECT_EQ(Pixel(1, x, y), 0);
  }
  EXPECT_EQ(Pixel(1, 0, 1), static_cast<uint8_t>(Pattern(0, 1) + 1));
  EXPECT_EQ(Pixel(1, 4, 1), static_cast<uint8_t>(Pattern(4, 1) + 1));
}

}  // namespace
}  // namespace modex_test
