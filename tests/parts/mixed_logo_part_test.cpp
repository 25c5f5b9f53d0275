// MixedLogoPart: 77 pages shown (75 frames), the third module asked for, the frame on the
// screen copied to page 2, the logo palette in place, one layer at most lit, a key ending
// it at the next poll, and the swing, scale and flash arithmetic.
#include "parts/mixed_logo_part.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "modex/mx_state.h"
#include "part_support.h"
#include "pc/heap.h"
#include "toolkit/shadow_palette.h"
#include "toolkit/tables.h"

namespace {

using namespace parts_testing;
using pc::DemoEventKind;

bool IsPurple(const pc::DacColor& c) {
  return c.r == 30 && c.g == 0 && c.b == 15;
}
bool IsBlack(const pc::DacColor& c) {
  return c.r == 0 && c.g == 0 && c.b == 0;
}

TEST(MixedLogoPart, ShowsSeventySevenPagesAndLeavesTheShownFrameInPageTwo) {
  PartMachine part;
  const size_t heap_before = part.machine().heap().bytes_in_use();
  ASSERT_EQ(part.Run(MixedLogoPart), -1);

  // One show before the copies, one to start, then 75 frames.
  EXPECT_EQ(ShowTimes(part.log()).size(), 77u);
  EXPECT_EQ(part.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(EventNames(part.log(), DemoEventKind::kModuleStart),
            std::vector<std::string>{"quirn03.dat"});
  EXPECT_EQ(part.machine().heap().bytes_in_use(), heap_before);

  // 75 frames end with the frame drawn into page 1 unshown; page 0 is on the screen.
  EXPECT_EQ(g_mx.ShownPage, 0);
  pc::Vga& vga = part.machine().vga();
  int differing = 0;
  int lit = 0;
  for (int plane = 0; plane < 4; ++plane) {
    for (uint16_t offset = 0; offset < 16'000; ++offset) {
      const uint8_t shown = vga.PlaneByte(plane, offset);
      differing += shown != vga.PlaneByte(plane, static_cast<uint16_t>(32'000 + offset));
      lit += shown != 0;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(lit, 0);

  const std::array<uint8_t, 768> logo = StorePalette(8);
  ExpectDacHolds(vga, logo, 0, 34);
  for (int i = 0; i < 3 * 35; ++i) EXPECT_EQ(ShadowPalette[i], logo[i]) << i;
  // Colours 101..115 are all black, or exactly one layer's eight masks are purple.
  int purple = 0;
  for (int entry = 101; entry <= 115; ++entry) {
    const pc::DacColor dac = vga.Dac(entry);
    EXPECT_TRUE(IsPurple(dac) || IsBlack(dac)) << entry;
    purple += IsPurple(dac);
  }
  if (purple != 0) {
    bool one_layer = false;
    for (const auto& masks : LayerMaskTable) {
      bool all = true;
      for (uint8_t mask : masks) all = all && IsPurple(vga.Dac(100 + mask));
      one_layer = one_layer || (all && purple == 8);
    }
    EXPECT_TRUE(one_layer);
  }
}

TEST(MixedLogoPart, AKeyEndsTheLoopAtTheNextPollAndOneCodeIsRead) {
  for (const ScriptedKey& key : PlainAndExtendedKeys('q', 0x10, 0x50)) {
    SCOPED_TRACE(key.name);
    PartMachine part;
    const int64_t key_ps = TypeKeyAt(part, part.now_ps() + 300 * kMs, key);
    ASSERT_EQ(part.Run(MixedLogoPart), -1);
    const std::vector<int64_t> shows = ShowTimes(part.log());
    ASSERT_GE(shows.size(), 4u);
    EXPECT_LT(shows.size(), 77u);
    // The poll closes each frame: the last frame shown is the one in which the key arrived.
    EXPECT_LT(shows[shows.size() - 2], key_ps);
    ExpectOneCodeRead(part.log(), key);
  }
}

TEST(MixedLogoPart, ColumnsSwingWithinTheClearedPartOfTheBitmap) {
  struct Case {
    int16_t a1, a2;
    int32_t Z;
    int16_t top, left;
  };
  const Case kCases[] = {
      {90, 360, 60'000, 32, 36},    // z = 20: the widest swing, +16
      {270, 180, 60'000, 0, 4},     // and -16
      {1, 1, 150'000, 16, 26},      // 17,452 div 150,000 = 0; 999,848 div 150,000 = 6
      {181, 181, 120'000, 16, 12},  // -17,452 and -999,848 truncate towards zero
      {300, 240, 60'000, 2, 12},    // -866,025 div 60,000 = -14; -500,000 div 60,000 = -8
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.a1 << " " << c.a2 << " " << c.Z);
    const MixedLogoOffset offset = MixedLogoColumnOffset(c.a1, c.a2, c.Z);
    EXPECT_EQ(offset.top, c.top);
    EXPECT_EQ(offset.left, c.left);
  }
  // Every angle at the widest swing stays in rows 0..32 and columns 4..36, so the 49 rows
  // and the two-pixel columns up to 258 + 36 stay inside rows 0..80 and columns 4..294.
  for (int16_t a = 1; a <= 360; ++a) {
    const MixedLogoOffset offset = MixedLogoColumnOffset(a, a, 60'000);
    EXPECT_GE(offset.top, 0);
    EXPECT_LE(offset.top, 32);
    EXPECT_GE(offset.left, 4);
    EXPECT_LE(offset.left, 36);
  }
  EXPECT_EQ(MixedLogoScale(20.0), 60'000);
  EXPECT_EQ(MixedLogoScale(40.0), 120'000);
  EXPECT_EQ(MixedLogoScale(50.0), 150'000);
  EXPECT_EQ(MixedLogoScale(0.0005), 2);  // 1.5 goes to the even neighbour
}

TEST(MixedLogoPart, TheFlashCounterLightsAtOneAndDarkensFromFiftyOne) {
  struct Case {
    uint8_t fc;
    FlashAction action;
  };
  const Case kCases[] = {
      {0, FlashAction::kNone},  {1, FlashAction::kLight},   {2, FlashAction::kNone},
      {50, FlashAction::kNone}, {51, FlashAction::kDarken}, {255, FlashAction::kDarken},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.fc));
    EXPECT_EQ(MixedLogoFlashAction(c.fc), c.action);
  }
}

TEST(MixedLogoPart, TwoSuccessiveFlashesNeverLightTheSameLayer) {
  PartMachine part;
  pc::Randomize();
  std::set<int> seen;
  uint8_t layer = ChooseFlashLayer(0);
  for (int i = 0; i < 400; ++i) {
    const uint8_t next = ChooseFlashLayer(layer);
    ASSERT_NE(next, layer);
    ASSERT_GE(next, 1);
    ASSERT_LE(next, 4);
    seen.insert(next);
    layer = next;
  }
  EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
