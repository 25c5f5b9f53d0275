// MxCopyPage and MxCopyRect: latch copies between and within pages, the calls that are
// ignored, and the overlap order that scrolling effects rely on.
#include "modex_fixture.h"

namespace modex_test {
namespace {

class CopiesTest : public ModexTest {
 protected:
  CopiesTest() {
    EXPECT_TRUE(MxSetMode(0, 320, 200, 4));
    for (int page = 0; page < 4; ++page) FillPattern(page, 320, 200, page * 50);
  }
};

TEST_F(CopiesTest, CopyPageCopiesEveryPixelAndRestoresTheBitMask) {
  VideoImage expected = Snapshot();
  MxCopyPage(3, 1);
  for (uint16_t y = 0; y < 200; ++y) {
    for (uint16_t x = 0; x < 320; ++x) expected.Pixel(1, x, y) = expected.Pixel(3, x, y);
  }
  ExpectVideo(expected);
  EXPECT_EQ(vga().Graphics(8), 0xFF);
}

TEST_F(CopiesTest, CopyPageIgnoresTheSamePageAndInvalidPages) {
  const VideoImage expected = Snapshot();
  MxCopyPage(2, 2);
  MxCopyPage(4, 1);
  MxCopyPage(1, 4);
  ExpectVideo(expected);
}

struct RectCase {
  uint16_t source_page, x1, y1, x2, y2, dest_page, dest_x, dest_y;
};

// Between pages, so the order of the moves does not matter.
const RectCase kRectCases[] = {
    {2, 0, 0, 319, 199, 0, 0, 0},  // full byte columns only
    {2, 5, 10, 6, 20, 1, 9, 30},   // one byte column, planes 1 and 2
    {3, 3, 4, 12, 9, 0, 103, 150},    {3, 1, 0, 2, 0, 0, 5, 199}, {2, 4, 7, 7, 7, 1, 316, 0},
    {2, 171, 1, 319, 199, 0, 171, 0}, {1, 8, 8, 14, 9, 3, 0, 0},  // full left column, partial right
};

TEST_F(CopiesTest, CopyRectMovesTheRectangleBetweenPages) {
  for (const RectCase& c : kRectCases) {
    SCOPED_TRACE(testing::Message() << "page " << c.source_page << " (" << c.x1 << ", " << c.y1
                                    << ")-(" << c.x2 << ", " << c.y2 << ") to page " << c.dest_page
                                    << " (" << c.dest_x << ", " << c.dest_y << ")");
    VideoImage expected = Snapshot();
    const VideoImage before = expected;
    MxCopyRect(c.source_page, c.x1, c.y1, c.x2, c.y2, c.dest_page, c.dest_x, c.dest_y);
    for (uint16_t y = c.y1; y <= c.y2; ++y) {
      for (uint16_t x = c.x1; x <= c.x2; ++x) {
        expected.Pixel(c.dest_page, c.dest_x + x - c.x1, c.dest_y + y - c.y1) =
            before.Pixel(c.source_page, x, y);
      }
    }
    ExpectVideo(expected);
    EXPECT_EQ(vga().Graphics(8), 0xFF);
  }
}

TEST_F(CopiesTest, CopyRectIgnoresPlaneMismatchAndInvalidPages) {
  const VideoImage expected = Snapshot();
  MxCopyRect(1, 1, 0, 50, 50, 2, 2, 0);  // X1 mod 4 differs from DestX mod 4
  MxCopyRect(4, 0, 0, 50, 50, 2, 0, 0);
  MxCopyRect(1, 0, 0, 50, 50, 4, 0, 0);
  ExpectVideo(expected);
}

// An upward scroll by one line of the band x 171..319 in place: the left edge column
// (plane 3 only) goes first, top to bottom, then the middle rows from the top, so every
// line of the band moves up by one.
TEST_F(CopiesTest, CopyRectScrollsABandUpInPlace) {
  VideoImage expected = Snapshot();
  const VideoImage before = expected;
  MxCopyRect(2, 171, 1, 319, 199, 2, 171, 0);
  for (uint16_t y = 0; y < 199; ++y) {
    for (uint16_t x = 171; x <= 319; ++x) expected.Pixel(2, x, y) = before.Pixel(2, x, y + 1);
  }
  ExpectVideo(expected);
}

// x 0..64 to x 64 in place: the right edge column (x = 64, plane 0 only) is copied before
// the middle block overwrites it, so x = 128 receives what stood at x = 64 before.
TEST_F(CopiesTest, CopyRectRightEdgeGoesBeforeTheMiddle) {
  VideoImage expected = Snapshot();
  const VideoImage before = expected;
  MxCopyRect(1, 0, 0, 64, 40, 1, 64, 0);
  for (uint16_t y = 0; y <= 40; ++y) {
    for (uint16_t x = 0; x <= 64; ++x) expected.Pixel(1, 64 + x, y) = before.Pixel(1, x, y);
  }
  ExpectVideo(expected);
  EXPECT_EQ(Pixel(1, 128, 0), before.Pixel(1, 64, 0));
}

// Rows 0..40 to row 40 in place: row 40 of the source is read after it was written as the
// first destination row, so destination row 80 receives what was row 0.
TEST_F(CopiesTest, CopyRectMiddleGoesRowByRowFromTheTop) {
  VideoImage expected = Snapshot();
  const VideoImage before = expected;
  MxCopyRect(0, 0, 0, 319, 40, 0, 0, 40);
  for (uint16_t y = 0; y <= 40; ++y) {
    for (uint16_t x = 0; x < 320; ++x) expected.Pixel(0, x, 40 + y) = before.Pixel(0, x, y % 40);
  }
  ExpectVideo(expected);
  EXPECT_EQ(Pixel(0, 7, 80), before.Pixel(0, 7, 0));
}

}  // namespace
}  // namespace modex_test
