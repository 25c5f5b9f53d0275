// The painted and ray-traced records: each keeps the colour rules of the part that loads
// it (values used, palette entries that must be black or stay unused). A disabled case
// writes every record as an indexed PNG for looking at them.
#include "forge/scenes/scenes.h"

#include "forge/constraints.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using driver::PictureRecord;

struct Painted {
  std::array<PictureRecord, 24> records;
};

// Paints every record this unit owns once for all cases (about a second).
const Painted& AllRecords() {
  static const Painted* painted = [] {
    auto* p = new Painted;
    PictureRecord frames[4];
    forge::PaintSwingFrames(frames);
    for (int i = 0; i < 4; ++i) p->records[1 + i] = frames[i];
    forge::PaintGlassBackground(p->records[5]);
    forge::PaintDotSphereBackground(p->records[9]);
    forge::PaintTorusTile(p->records[10]);
    forge::PaintSpaceScene(p->records[11]);
    forge::PaintPortrait(p->records[12]);
    forge::PaintRampPicture(p->records[17]);
    forge::PaintChristmasLower(p->records[19]);
    forge::PaintChristmasUpper(p->records[20]);
    forge::PaintWater(p->records[21]);
    forge::PaintExtraOne(p->records[22]);
    forge::PaintExtraTwo(p->records[23]);
    return p;
  }();
  return *painted;
}

bool IsBlack(const PictureRecord& r, int entry) {
  return r.palette[entry * 3] == 0 && r.palette[entry * 3 + 1] == 0 &&
         r.palette[entry * 3 + 2] == 0;
}

struct Range {
  int first, last;
};

struct Case {
  int index;
  std::vector<Range> allowed;  // every pixel value lies in one of these
  int min_distinct;            // a real picture, not a fill
};

const Case kCases[] = {
    {1, {{2, 176}}, 40},          {2, {{2, 176}}, 40},  {3, {{2, 176}}, 40},
    {4, {{2, 176}}, 40},          {5, {{98, 121}}, 18}, {9, {{40, 79}, {143, 147}}, 30},
    {10, {{0, 199}}, 100},        {11, {{0, 252}}, 80}, {12, {{0, 239}, {251, 254}}, 60},
    {17, {{0, 0}, {16, 31}}, 17}, {19, {{0, 253}}, 30}, {20, {{0, 253}}, 30},
    {21, {{0, 100}}, 60},         {22, {{0, 255}}, 60}, {23, {{0, 255}}, 60},
};

TEST(ScenesTest, PixelValuesStayInTheLoadedRanges) {
  for (const Case& c : kCases) {
    const PictureRecord& r = AllRecords().records[c.index];
    std::array<bool, 256> used{};
    for (uint8_t v : r.pixels) used[v] = true;
    int distinct = 0;
    for (int v = 0; v < 256; ++v) {
      if (!used[v]) continue;
      ++distinct;
      bool ok = false;
      for (Range range : c.allowed) ok |= v >= range.first && v <= range.last;
      EXPECT_TRUE(ok) << "record " << c.index << " uses value " << v;
    }
    EXPECT_GE(distinct, c.min_distinct) << "record " << c.index;
  }
}

// The forge's own record checks, which fail the build, hold for every record painted here.
TEST(ScenesTest, RecordsPassTheForgeChecks) {
  const auto& rec = AllRecords().records;
  for (int i : {1, 2, 3, 4, 5, 9, 10, 11, 12, 17, 19, 20, 21, 22, 23}) {
    for (const std::string& fault : forge::CheckRecord(i, rec)) ADD_FAILURE() << fault;
  }
}

TEST(ScenesTest, SwingFramesShareOnePalette) {
  const auto& rec = AllRecords().records;
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(rec[i].palette, rec[1].palette) << "frame " << i;
  EXPECT_NE(rec[1].pixels, rec[4].pixels);  // the object moves
}

TEST(ScenesTest, GlassBackgroundLeavesRoomForTheTint) {
  const PictureRecord& r = AllRecords().records[5];
  // The tinted copy adds (10, 10, 20) to 101..121; the DAC holds six bits.
  for (int m = 101; m <= 121; ++m) {
    EXPECT_LE(r.palette[m * 3], 53) << m;
    EXPECT_LE(r.palette[m * 3 + 1], 53) << m;
    EXPECT_LE(r.palette[m * 3 + 2], 43) << m;
  }
  int tinted = 0, total = 0;
  for (int y = 8; y <= 142; ++y) {
    for (int x = 90; x < 267; ++x) {
      uint8_t v = r.Pixel(x, y);
      tinted += v >= 101 && v <= 121;
      ++total;
    }
  }
  EXPECT_GT(tinted, total * 9 / 10);
}

TEST(ScenesTest, PortraitPanelIsBlackAndCreditColoursUnused) {
  const PictureRecord& r = AllRecords().records[12];
  for (int y = 0; y < 200; ++y) {
    for (int x = 171; x < 320; ++x) {
      ASSERT_TRUE(IsBlack(r, r.Pixel(x, y))) << x << "," << y;
    }
  }
  EXPECT_TRUE(IsBlack(r, 0));  // the panel's black band is colour 0
}

TEST(ScenesTest, RampPictureHoldsTheBrownRamp) {
  const PictureRecord& r = AllRecords().records[17];
  EXPECT_TRUE(IsBlack(r, 16));
  EXPECT_EQ(r.palette[31 * 3], 39);
  EXPECT_EQ(r.palette[31 * 3 + 1], 35);
  EXPECT_EQ(r.palette[31 * 3 + 2], 24);
  for (int k = 17; k <= 31; ++k) {
    for (int c = 0; c < 3; ++c) EXPECT_GE(r.palette[k * 3 + c], r.palette[(k - 1) * 3 + c]);
  }
  // Every ramp value appears, so the rotation moves over the whole picture.
  std::array<int, 256> count{};
  for (uint8_t v : r.pixels) ++count[v];
  for (int k = 16; k <= 31; ++k) EXPECT_GT(count[k], 500) << k;
}

TEST(ScenesTest, ChristmasPicturesShareThePaletteWithWhiteWalls) {
  const auto& rec = AllRecords().records;
  EXPECT_EQ(rec[19].palette, rec[20].palette);
  const PictureRecord& upper = rec[20];
  EXPECT_EQ(upper.palette[255 * 3], 63);
  EXPECT_EQ(upper.palette[255 * 3 + 1], 63);
  EXPECT_EQ(upper.palette[255 * 3 + 2], 63);
  // Snow needs open sky: the top row of the upper picture is mostly colour 0, and sky
  // reaches down into the lower picture between the roofs.
  int open = 0;
  for (int x = 0; x < 320; ++x) open += upper.Pixel(x, 0) == 0;
  EXPECT_GT(open, 280);
  int open_lower = 0;
  for (int x = 0; x < 320; ++x) open_lower += rec[19].Pixel(x, 0) == 0;
  EXPECT_GT(open_lower, 20);
  // Where the upper picture overlaps the lower one (screen rows 210..219) both agree, so
  // the join shows no seam whichever is drawn last.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(upper.Pixel(x, 190 + y), rec[19].Pixel(x, y)) << x << "," << y;
}

TEST(ScenesTest, WaterHasAHorizonBetweenTextAndReflection) {
  const PictureRecord& r = AllRecords().records[21];
  // The sky above the horizon and the water below it differ in every column.
  int differing = 0;
  for (int x = 0; x < 320; ++x) differing += r.Pixel(x, 130) != r.Pixel(x, 145);
  EXPECT_GT(differing, 300);
}

}  // namespace
