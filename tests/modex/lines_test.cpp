// MxDrawLine: vertical and horizontal special cases, the exact pixels of the fixed-point
// walk, and for a fan of lines that every walk ends on its end point.
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "modex_fixture.h"

namespace modex_test {
namespace {

using Point = std::pair<uint16_t, uint16_t>;

struct LineCase {
  uint16_t x1, y1, x2, y2;
  std::vector<Point> pixels;
};

const LineCase kLineCases[] = {
    {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
    {3, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},  // drawn from its upper end
    {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
    {5, 0, 0, 2, {{5, 0}, {4, 0}, {3, 1}, {2, 1}, {1, 2}, {0, 2}}},
    {0, 2, 5, 0, {{5, 0}, {4, 0}, {3, 1}, {2, 1}, {1, 2}, {0, 2}}},
    {9, 9, 9, 9, {{9, 9}}},
    {6, 4, 6, 1, {{6, 1}, {6, 2}, {6, 3}, {6, 4}}},
    {3,
     5,
     12,
     5,
     {{3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}, {10, 5}, {11, 5}, {12, 5}}},
    {12,
     5,
     3,
     5,
     {{3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}, {10, 5}, {11, 5}, {12, 5}}},
    {5, 8, 6, 8, {{5, 8}, {6, 8}}},                  // one byte column
    {2, 3, 5, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},  // two byte columns, nothing between
    {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
    {7, 10, 3, 14, {{7, 10}, {6, 11}, {5, 12}, {4, 13}, {3, 14}}},
};

class LinesTest : public ModexTest {};

TEST_F(LinesTest, SetsExactlyTheWalkedPixels) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
  for (int page = 0; page < 4; ++page) FillPattern(page, 320, 200, page);
  MxSetDrawPage(2);
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(testing::Message()
                 << "(" << c.x1 << ", " << c.y1 << ") - (" << c.x2 << ", " << c.y2 << ")");
    VideoImage expected = Snapshot();
    MxDrawLine(c.x1, c.y1, c.x2, c.y2, 0);
    for (const Point& p : c.pixels) expected.Pixel(2, p.first, p.second) = 0;
    ExpectVideo(expected);
  }
}

// Lines from the centre of a 640x400 screen to every fourth border pixel: each sets one
// pixel per step of its major axis, moves by at most one pixel in each direction per step,
// and ends on its end point.
TEST_F(LinesTest, EveryWalkEndsOnItsEndPoint) {
  ASSERT_TRUE(MxSetMode(0, 640, 400, 1));
  std::vector<Point> ends;
  for (uint16_t x = 0; x < 640; x += 4) {
    ends.push_back({x, 0});
    ends.push_back({x, 399});
  }
  for (uint16_t y = 1; y < 399; y += 4) {
    ends.push_back({0, y});
    ends.push_back({639, y});
  }
  const Point centre{321, 199};
  for (const Point& end : ends) {
    SCOPED_TRACE(testing::Message() << "to (" << end.first << ", " << end.second << ")");
    MxDrawLine(centre.first, centre.second, end.first, end.second, 1);
    const int dx = std::abs(end.first - centre.first);
    const int dy = std::abs(end.second - centre.second);
    const bool x_major = dx >= dy;
    std::set<int> majors;
    std::set<Point> set;
    for (uint16_t y = std::min(centre.second, end.second); y <= std::max(centre.second, end.second);
         ++y) {
      for (uint16_t x = std::min(centre.first, end.first); x <= std::max(centre.first, end.first);
           ++x) {
        if (Pixel(0, x, y) != 1) continue;
        set.insert({x, y});
        majors.insert(x_major ? x : y);
      }
    }
    EXPECT_EQ(set.size(), static_cast<size_t>(std::max(dx, dy) + 1));
    EXPECT_EQ(majors.size(), set.size());  // one pixel per major step
    EXPECT_TRUE(set.count(centre));
    EXPECT_TRUE(set.count(end));
    // Consecutive pixels along the major axis touch.
    int previous_minor = -1;
    std::vector<int> minor_by_major(std::max(dx, dy) + 1, -1);
    const int major_origin =
        x_major ? std::min(centre.first, end.first) : std::min(centre.second, end.second);
    for (const Point& p : set) {
      const int major = (x_major ? p.first : p.second) - major_origin;
      if (major >= 0 && major < static_cast<int>(minor_by_major.size())) {
        minor_by_major[major] = x_major ? p.second : p.first;
      }
    }
    for (int minor : minor_by_major) {
      if (previous_minor >= 0) {
        EXPECT_LE(std::abs(minor - previous_minor), 1);
      }
      previous_minor = minor;
    }
    MxDrawLine(centre.first, centre.second, end.first, end.second, 0);
  }
  EXPECT_EQ(vga().PlaneByte(0, 0xFFFF), 0);  // nothing strayed past the page
}

}  // namespace
}  // namespace modex_test
