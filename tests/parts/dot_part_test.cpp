// DotPart: the dot geometry (bounce height, ring radii, halves to even), the 500-frame loop,
// the caption fades that no key shortens, and the hand-over: the last frame in page 2 and
// every dot erased back to the clean background.
#include "parts/dot_part.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "driver/picture_store.h"
#include "modex/mx_state.h"
#include "part_support.h"
#include "toolkit/tables.h"

namespace {

using namespace parts_testing;
using pc::DemoEventKind;

TEST(DotPart, BounceHeightIsTheNearestOfSineTimes300) {
  struct Case {
    int16_t bounce;
    int16_t h;
  };
  const Case kCases[] = {{0, 0}, {1, 5}, {21, 108}, {30, 150}, {45, 212}, {90, 300}, {179, 5}};
  for (const Case& c : kCases) EXPECT_EQ(DotBounceHeight(c.bounce), c.h) << c.bounce;
}

TEST(DotPart, DotPositionFollowsTheRingGeometry) {
  struct Case {
    int q, r;
    int16_t rotation, h;
    int16_t x, y;
    uint8_t color;
  };
  const Case kCases[] = {
      {9, 9, 0, 0, 300, 150, 209},      // the widest ring's right end, rx 140
      {9, 18, 0, 0, 160, 199, 218},     // its lowest dot, 210 held at row 199
      {9, 36, 0, 0, 160, 90, 202},      // 360 wraps to 0: the top, ry 60
      {9, 1, 358, 0, 179, 91, 202},     // rotation 358 puts dot 1 at 8 degrees
      {18, 5, 100, 300, 160, 30, 215},  // the last ring is a point, raised by 135 - 15
      {1, 9, 0, 40, 184, 151, 209},     // rx 24; rises by 40 div 40, sinks by 40 div 20
      {6, 3, 0, 0, 220, 105, 203},      // 0.5 x 121 = 60.5 goes to the even 60
      {2, 6, 0, 0, 202, 140, 206},      // 0.5 x 21 = 10.5 goes to the even 10
      {6, 21, 0, 0, 100, 195, 217},     // 210 degrees: -60.5 goes to -60
  };
  for (const Case& c : kCases) {
    const DotPlace place = DotPosition(c.q, c.r, c.rotation, c.h);
    EXPECT_EQ(place.X, c.x) << c.q << "/" << c.r;
    EXPECT_EQ(place.Y, c.y) << c.q << "/" << c.r;
    EXPECT_EQ(place.Color, c.color) << c.q << "/" << c.r;
  }
}

TEST(DotPart, DotsStayOnThePage) {
  for (int16_t h : {0, 150, 212, 300}) {
    for (int16_t rotation = 0; rotation < 360; rotation += 2) {
      for (int q = 1; q <= kDotRings; ++q) {
        for (int r = 1; r <= kDotsPerRing; ++r) {
          const DotPlace place = DotPosition(q, r, rotation, h);
          ASSERT_GE(place.X, 20);
          ASSERT_LE(place.X, 300);
          ASSERT_GE(place.Y, 20);
          ASSERT_LE(place.Y, 199);
          ASSERT_GE(place.Color, 201);
          ASSERT_LE(place.Color, 219);
        }
      }
    }
  }
}

TEST(DotPart, Runs500FramesAndLeavesTheLastFrameInPage2) {
  PartMachine m;
  EXPECT_EQ(m.Run(DotPart), -1);
  // Three caption shows, 500 frames, the final show of page 0.
  EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 504);
  EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(g_mx.ShownPage, 0);
  EXPECT_EQ(g_mx.DrawPage, 0);  // b after an even number of frames

  // The last frame: the background of page 3 with exactly the dots of frame 500 on it.
  int16_t rotation = 0, bounce = 200;
  for (int frame = 1; frame <= kDotFrames; ++frame) {
    rotation = static_cast<int16_t>((rotation + 358) % 360);
    bounce = static_cast<int16_t>((bounce + 1) % 180);
  }
  // The first two frames erase with the records' initial colour 0 at (0, 0) in both
  // buffers, and that pixel is never restored unless a dot lands on it.
  std::vector<int> expected(64000, -1);
  expected[0] = 0;
  const int16_t h = DotBounceHeight(bounce);
  for (int q = 1; q <= kDotRings; ++q) {
    for (int r = 1; r <= kDotsPerRing; ++r) {
      const DotPlace place = DotPosition(q, r, rotation, h);
      expected[place.Y * 320 + place.X] = place.Color;
    }
  }
  const driver::PictureRecord background = StoreRecord(9);
  // Page 3 took the captions, then the background over them; colour 255 is skipped by
  // both loads, leaving what lay beneath (the mode set cleared video memory).
  const driver::PictureRecord captions = StoreRecord(0);
  std::vector<uint8_t> clean(64000, 0);
  for (int i = 0; i < 64000; ++i) {
    if (captions.pixels[i] != 255) clean[i] = captions.pixels[i];
    if (background.pixels[i] != 255) clean[i] = background.pixels[i];
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int want = expected[y * 320 + x] >= 0 ? expected[y * 320 + x] : clean[y * 320 + x];
      ASSERT_EQ(PagePixel(m, 3, x, y), clean[y * 320 + x]) << x << "," << y;
      ASSERT_EQ(PagePixel(m, 0, x, y), want) << x << "," << y;
      ASSERT_EQ(PagePixel(m, 2, x, y), want) << x << "," << y;
    }
  }
  pc::Vga& vga = m.machine().vga();
  ExpectDacHolds(vga, background.palette, 0, 200);
  for (int c = 201; c <= 219; ++c) ExpectDac(vga, c, 0, 3 * (c - 200 + 1), 0);
  ExpectDacHolds(vga, background.palette, 220, 254);
  for (int i = 0; i < 3 * 255; ++i) EXPECT_EQ(ShadowPalette[i], background.palette[i]) << i;
}

// A key during the caption fades does not cut them short; the dot loop ends after its first
// frame and exactly one key is read. An extended key leaves its second code waiting.
TEST(DotPart, KeyDuringCaptionsEndsTheDotLoopAfterOneFrame) {
  for (const ScriptedKey& key : PlainAndExtendedKeys(' ', 0x39, 0x39)) {
    SCOPED_TRACE(key.name);
    PartMachine m;
    const int64_t start_ps = m.now_ps();
    TypeKeyAt(m, start_ps + 1000 * kMs, key);
    m.Run(DotPart);
    EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 5);
    ExpectOneCodeRead(m.log(), key);
    // Five caption fades of 62 x 15 ms and the 1,000 ms hold ran in full.
    EXPECT_GE(m.now_ps() - start_ps, (5 * 930 + 1000) * kMs);
    if (key.second_code_left) {
      EXPECT_EQ(pc::ReadKey(), 0x39);
    }
    EXPECT_EQ(g_mx.DrawPage, 1);
  }
}

}  // namespace
