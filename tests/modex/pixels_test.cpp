// MxPutPixel and MxGetPixel: one pixel of the draw page, in the plane x mod 4, at the
// offset the page layout gives, wrapped to 64 KB.
#include "modex_fixture.h"

namespace modex_test {
namespace {

struct PixelCase {
  uint16_t page, x, y;
  int plane;
  uint16_t offset;
};

const PixelCase kPixelCases[] = {
    {0, 0, 0, 0, 0},
    {0, 319, 199, 3, 199 * 80 + 79},
    {1, 5, 2, 1, 16000 + 160 + 1},
    {3, 318, 0, 2, 48000 + 79},
    {3, 0, 250, 0, static_cast<uint16_t>(48000 + 250 * 80)},  // off the page: wraps
};

class PixelsTest : public ModexTest {};

TEST_F(PixelsTest, PutPixelWritesOneByteOfOnePlane) {
  for (const PixelCase& c : kPixelCases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " (" << c.x << ", " << c.y << ")");
    ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
    MxSetDrawPage(c.page);
    VideoImage expected = Snapshot();
    MxPutPixel(c.x, c.y, 0xC3);
    expected.Pixel(c.page, c.x, c.y) = 0xC3;
    ExpectVideo(expected);
    EXPECT_EQ(vga().PlaneByte(c.plane, c.offset), 0xC3);
  }
}

TEST_F(PixelsTest, GetPixelReadsThePixelsPlane) {
  ASSERT_TRUE(MxSetMode(1, 360, 400, 1));
  FillPattern(0, 360, 400);
  for (const PixelCase& c : kPixelCases) {
    if (c.y >= 400) continue;
    EXPECT_EQ(MxGetPixel(c.x, c.y), Pattern(c.x, c.y));
  }
  MxPutPixel(101, 7, 0);
  MxPutPixel(102, 7, 255);
  EXPECT_EQ(MxGetPixel(101, 7), 0);
  EXPECT_EQ(MxGetPixel(102, 7), 255);
  EXPECT_EQ(MxGetPixel(100, 7), Pattern(100, 7));
  EXPECT_EQ(MxGetPixel(103, 7), Pattern(103, 7));
}

}  // namespace
}  // namespace modex_test
