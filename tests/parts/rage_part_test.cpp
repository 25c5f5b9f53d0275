// RagePart: the pan, zoom and torus arithmetic, the 300-frame run with its end state (the
// faded-in palette, the grey ramp, the tiled page), and the key rule.
#include "parts/rage_part.h"

#include <cstdint>
#include <string>
#include <vector>

#include "driver/picture_store.h"
#include "modex/mx_state.h"
#include "part_support.h"

namespace {

using namespace parts_testing;
using pc::DemoEventKind;

TEST(RagePart, PanWindowCorner) {
  struct Case {
    int16_t a, sx, sy;
  };
  const Case kCases[] = {
      {0, 40, 50},   {3, 42, 50},  {90, 80, 25},  {180, 40, 0},
      {270, 0, 25},  {135, 68, 7}, {315, 12, 43}, {60, 75, 37},  // cos x 25 = 12.5 goes to 12
      {120, 75, 13},                                             // -12.5 goes to -12
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(RagePanX(c.a), c.sx) << c.a;
    EXPECT_EQ(RagePanY(c.a), c.sy) << c.a;
  }
}

TEST(RagePart, ZoomSwingsBetweenTenAndFortyNine) {
  int16_t z = 20;
  int16_t step = 1;
  EXPECT_EQ(RageSourceWidth(z), 33);
  EXPECT_EQ(RageSourceHeight(z), 21);
  int frame = 1;  // z is the zoom the frame draws with
  for (; z != 49; ++frame) StepRageZoom(z, step);
  EXPECT_EQ(frame, 30);
  EXPECT_EQ(step, -1);
  EXPECT_EQ(RageSourceWidth(z), 79);
  EXPECT_EQ(RageSourceHeight(z), 50);
  for (; z != 10; ++frame) StepRageZoom(z, step);
  EXPECT_EQ(frame, 69);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(RageSourceWidth(z), 17);
  EXPECT_EQ(RageSourceHeight(z), 11);
}

TEST(RagePart, SampledWindowStaysInsideTheHalfPicture) {
  int16_t z = 20;
  int16_t step = 1;
  int16_t A = 0;
  for (int frame = 1; frame <= 300; ++frame) {
    A = static_cast<int16_t>((A + 3) % 360);
    ASSERT_LE(RagePanX(A) + RageSourceWidth(z), 159) << frame;
    ASSERT_LE(RagePanY(A) + RageSourceHeight(z), 99) << frame;
    ASSERT_GE(RagePanX(A), 0);
    ASSERT_GE(RagePanY(A), 0);
    StepRageZoom(z, step);
  }
}

TEST(RagePart, RingPointIsTiltedByHalfItsColumn) {
  struct Case {
    int16_t a;
    uint8_t hx, vy;
    int16_t x, y;
  };
  const Case kCases[] = {
      {0, 60, 30, 0, -30},    {90, 80, 37, 80, 40},
      {180, 40, 23, 0, 23},   {270, 61, 30, -61, -30},  // -61 div 2 truncates to -30
      {45, 60, 30, 42, 0},    {225, 99, 59, -70, 7},
      {300, 3, 3, -3, -3},  // cos x 3 = 1.5 goes to 2
      {120, 100, 60, 87, 73},
  };
  for (const Case& c : kCases) {
    const RingPoint point = WireRingPoint(c.a, c.hx, c.vy);
    EXPECT_EQ(point.X, c.x) << c.a;
    EXPECT_EQ(point.Y, c.y) << c.a;
  }
}

TEST(RagePart, EdgeColorFollowsTheRingShades) {
  struct Case {
    int16_t a;
    uint8_t color;
  };
  const Case kCases[] = {{0, 200},   {9, 200},   {10, 201}, {190, 219},
                         {199, 219}, {200, 218}, {359, 203}};
  for (const Case& c : kCases) EXPECT_EQ(WireEdgeColor(c.a), c.color) << c.a;
}

TEST(RagePart, RadiusLimitTurnsTheSharedStepForTheRingsAfter) {
  WireRings rings = kInitialWireRings;
  rings[1].RadiusX = 99;
  rings[2].RadiusY = 59;
  int8_t step_x = 1;
  int8_t step_y = 1;
  for (WireRing& ring : rings) StepWireRing(ring, step_x, step_y);
  EXPECT_EQ(rings[0].RadiusX, 61);
  EXPECT_EQ(rings[1].RadiusX, 100);
  EXPECT_EQ(rings[2].RadiusX, 59);
  EXPECT_EQ(rings[3].RadiusX, 39);
  EXPECT_EQ(step_x, -1);
  EXPECT_EQ(rings[1].RadiusY, 38);
  EXPECT_EQ(rings[2].RadiusY, 60);
  EXPECT_EQ(rings[3].RadiusY, 22);
  EXPECT_EQ(step_y, -1);
  // The lower limits, and the 8-bit wrap below zero.
  WireRing low{0, 0, 3, 1};
  step_x = -1;
  step_y = -2;
  StepWireRing(low, step_x, step_y);
  EXPECT_EQ(low.RadiusX, 2);
  EXPECT_EQ(step_x, 1);
  EXPECT_EQ(low.RadiusY, 255);
  EXPECT_EQ(step_y, 2);
}

TEST(RagePart, EachRingJoinsTheNextAsItStandsWhenItIsDrawn) {
  PartMachine m;
  MxSetDrawPage(1);
  WireRings rings = kInitialWireRings;
  int8_t step_x = 1;
  int8_t step_y = 1;
  DrawWireTorus(rings, step_x, step_y, 5);
  EXPECT_EQ(rings[1].RadiusX, 81);
  EXPECT_EQ(rings[1].RadiusY, 38);
  for (int16_t v = 0; v < 18; ++v) {
    const int16_t a = static_cast<int16_t>(20 * v + 5);
    // Ring 0's edges end on ring 1 as it stood before its own step (80, 37); ring 1's
    // own vertices lie on its stepped radii (81, 38).
    const RingPoint joined = WireRingPoint(a, 80, 37);
    const RingPoint own = WireRingPoint(a, 81, 38);
    EXPECT_NE(PagePixel(m, 1, 160 + joined.X, 100 + joined.Y), 0) << v;
    EXPECT_NE(PagePixel(m, 1, 160 + own.X, 100 + own.Y), 0) << v;
    // Ring 3 closes the torus on ring 0's stepped radii (61, 31).
    const RingPoint closing = WireRingPoint(a, 61, 31);
    EXPECT_NE(PagePixel(m, 1, 160 + closing.X, 80 + closing.Y), 0) << v;
  }
  // Nothing is drawn on the other pages.
  for (uint16_t x = 0; x < 320; ++x) ASSERT_EQ(PagePixel(m, 0, x, 100), 0) << x;
}

TEST(RagePart, RunsThreeHundredFramesAndLeavesTheFadedPicture) {
  PartMachine m;
  MxSetColor(200, 1, 2, 3);  // not this part's: it stays as the previous part left it
  m.Run(RagePart);
  // One show before the fade, one after it, one per frame.
  EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 302);
  EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(EventNames(m.log(), DemoEventKind::kModuleStart),
            std::vector<std::string>{"quirn04.dat"});
  // Frame 300 showed page 1 and was drawn on page 0.
  EXPECT_EQ(g_mx.ShownPage, 1);
  EXPECT_EQ(g_mx.DrawPage, 0);

  const driver::PictureRecord record = StoreRecord(10);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(ShadowPalette[i], record.palette[i]) << i;
  pc::Vga& vga = m.machine().vga();
  ExpectDacHolds(vga, record.palette, 0, 199);
  ExpectDac(vga, 200, 1, 2, 3);
  for (int t = 1; t <= 19; ++t) ExpectDac(vga, 200 + t, 3 + 3 * t, 3 + 3 * t, 3 + 3 * t);

  // Page 3 holds the picture where it is not transparent.
  for (uint16_t y = 0; y < 200; y += 7) {
    for (uint16_t x = 0; x < 320; x += 3) {
      const uint8_t v = record.Pixel(x, y);
      if (v != 255) {
        ASSERT_EQ(PagePixel(m, 3, x, y), v) << x << "," << y;
      }
    }
  }
  // Both frame pages repeat one 64 x 40 tile; the torus stays in columns 60..260 and rows
  // 16..184, so the top rows and the left columns show the tiling undisturbed.
  for (uint16_t page = 0; page <= 1; ++page) {
    for (uint16_t y = 0; y < 16; ++y) {
      for (uint16_t x = 64; x < 320; ++x) {
        ASSERT_EQ(PagePixel(m, page, x, y), PagePixel(m, page, x % 64, y)) << x << "," << y;
      }
    }
    for (uint16_t y = 40; y < 200; ++y) {
      for (uint16_t x = 0; x < 60; ++x) {
        ASSERT_EQ(PagePixel(m, page, x, y), PagePixel(m, page, x, y % 40)) << x << "," << y;
      }
    }
  }
  // The torus is drawn in the grey shades.
  int grey = 0;
  for (uint16_t y = 16; y <= 184; ++y) {
    for (uint16_t x = 60; x <= 260; ++x) {
      const uint8_t v = PagePixel(m, 1, x, y);
      grey += v >= 200 && v <= 219;
    }
  }
  EXPECT_GT(grey, 500);
  // The copies stop at the page edge: page 2 is never written.
  for (uint16_t y = 0; y < 200; ++y) {
    for (uint16_t x = 0; x < 320; ++x) ASSERT_EQ(PagePixel(m, 2, x, y), 0) << x << "," << y;
  }
}

TEST(RagePart, KeyEndsThePartAtTheNextPoll) {
  for (const ScriptedKey& key : PlainAndExtendedKeys('x', 0x2D, 0x2D)) {
    SCOPED_TRACE(key.name);
    PartMachine m;
    const int64_t key_ps = TypeKeyAt(m, m.now_ps() + 1000 * kMs, key);
    m.Run(RagePart);
    EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 1);
    // The loop polls right after each show, so exactly one more frame is shown.
    int shown_after = 0;
    for (const auto& event : m.log().events) {
      shown_after += event.kind == DemoEventKind::kPageShown && event.time_ps > key_ps;
    }
    EXPECT_EQ(shown_after, 1);
    EXPECT_LT(m.log().Count(DemoEventKind::kPageShown), 100);
    EXPECT_EQ(pc::KeyPressed(), key.second_code_left);
    DrainKeys();
    EXPECT_FALSE(pc::KeyPressed());
    EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), key.second_code_left ? 2 : 1);
  }
}

TEST(RagePart, EveryFrameMakesTheNextRetraceOnA486) {
  // One show before the fade, one after it, then the frames.
  ExpectEveryFrameMakesTheNextRetraceOnA486(RagePart, 302, 3);
}

}  // namespace
