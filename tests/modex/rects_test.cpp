// MxFillRect: corners in any order, partial edge byte columns, a single byte column, full
// byte columns, and nothing outside the rectangle touched.
#include <algorithm>

#include "modex_fixture.h"

namespace modex_test {
namespace {

struct RectCase {
  uint16_t x1, y1, x2, y2;
};

const RectCase kRectCases[] = {
    {10, 20, 30, 40},     {30, 20, 10, 40}, {10, 40, 30, 20},
    {30, 40, 10, 20},     {5, 3, 6, 9},  // one byte column, planes 1 and 2
    {7, 7, 7, 7},                        // one pixel
    {0, 0, 3, 0},                        // one full byte column
    {4, 1, 11, 2},                       // full byte columns only
    {3, 5, 12, 6},                       // partial edges and a middle
    {2, 0, 5, 4},                        // two partial columns, no middle
    {1, 9, 7, 9},                        // partial left, full right column
    {8, 9, 14, 12},                      // full left, partial right
    {0, 0, 319, 199},                    // the whole page
    {316, 198, 319, 199},
};

class RectsTest : public ModexTest {};

TEST_F(RectsTest, FillsExactlyTheRectangle) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
  for (int page = 0; page < 4; ++page) FillPattern(page, 320, 200, page);
  MxSetDrawPage(1);
  for (const RectCase& c : kRectCases) {
    SCOPED_TRACE(testing::Message()
                 << "(" << c.x1 << ", " << c.y1 << ") - (" << c.x2 << ", " << c.y2 << ")");
    VideoImage expected = Snapshot();
    const uint8_t color = static_cast<uint8_t>(c.x1 + c.y2 + 100);
    MxFillRect(c.x1, c.y1, c.x2, c.y2, color);
    for (uint16_t y = std::min(c.y1, c.y2); y <= std::max(c.y1, c.y2); ++y) {
      for (uint16_t x = std::min(c.x1, c.x2); x <= std::max(c.x1, c.x2); ++x) {
        expected.Pixel(1, x, y) = color;
      }
    }
    ExpectVideo(expected);
  }
}

TEST_F(RectsTest, ColumnsCrossingTheWindowEndWrap) {
  // On the last page of a 64 KB layout, rows past its bottom land at the start of memory.
  ASSERT_TRUE(MxSetMode(0, 1296, 200, 1));  // 324 bytes per line, 64,800 bytes
  VideoImage expected = Snapshot();
  MxFillRect(0, 202, 7, 203, 0x11);
  for (uint16_t y = 202; y <= 203; ++y) {
    for (uint16_t x = 0; x <= 7; ++x) expected.Pixel(0, x, y) = 0x11;
  }
  ExpectVideo(expected);
  EXPECT_EQ(vga().PlaneByte(0, 202 * 324), 0x11);
  EXPECT_EQ(vga().PlaneByte(0, 203 * 324 - 65536), 0x11);  // row 203 wraps
}

}  // namespace
}  // namespace modex_test
