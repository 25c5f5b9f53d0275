// WaterPart: its 2,449 shows, what it leaves behind (the picture's colours and the two
// ramps in the DAC, the shadow palette untouched, a black page 2), the last drawn line and
// its reflection, a key ending it at the next poll, the wave rows, the fold clock and the
// text table.
#include "parts/water_part.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "modex/mx_state.h"
#include "part_support.h"
#include "pc/heap.h"
#include "toolkit/shadow_palette.h"

namespace {

using namespace parts_testing;
using pc::DemoEventKind;

TEST(WaterPart, RunsSeventeenLinesOfOneHundredFortyFourFrames) {
  PartMachine part;
  for (int i = 0; i < 768; ++i) ShadowPalette[i] = static_cast<uint8_t>(i % 64);
  const size_t heap_before = part.machine().heap().bytes_in_use();
  ASSERT_EQ(part.Run(WaterPart), -1);

  // The show of the cleared page 0, then one per frame.
  EXPECT_EQ(ShowTimes(part.log()).size(), 1u + 17u * 144u);
  EXPECT_EQ(part.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(part.log().Count(DemoEventKind::kModuleStart), 0);
  EXPECT_EQ(part.machine().heap().bytes_in_use(), heap_before);

  pc::Vga& vga = part.machine().vga();
  ExpectDacHolds(vga, StorePalette(21), 0, 100);
  for (int q = 0; q < 20; ++q) ExpectDac(vga, 200 + q, 63, 2 * q + 20, 0);
  for (int q = 0; q <= 20; ++q) ExpectDac(vga, 220 + q, 0, 20, 2 * q + 20);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(ShadowPalette[i], i % 64) << i;
  EXPECT_TRUE(PageIsBlack(vga, 2));
  EXPECT_EQ(g_mx.DrawPage, 2);
  EXPECT_EQ(g_mx.ShownPage, 1);

  // Page 0 holds the never-shown frame 2,448: line 17 folded into the column at x = 30.
  // Letters lie in rows 80..137 in the warm shades, reflections in rows 138..195 in the
  // blue ones, pixel for pixel as many of each.
  int letters = 0, reflections = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t drawn = PagePixel(vga, 0, x, y);
      if (drawn == PagePixel(vga, 3, x, y)) continue;
      SCOPED_TRACE(testing::Message() << x << "," << y << " colour " << int{drawn});
      // Mode 9 reaches 27 columns left of the pen, mode 8 17 columns right of it.
      EXPECT_GE(x, 30 - 26);
      EXPECT_LE(x, 30 + 17);
      if (drawn >= 201 && drawn <= 214) {
        ++letters;
        EXPECT_GE(y, 80);
        EXPECT_LE(y, 137);
      } else {
        ++reflections;
        EXPECT_GE(drawn, 221);
        EXPECT_LE(drawn, 234);
        EXPECT_GE(y, 138);
        EXPECT_LE(y, 195);
      }
    }
  }
  EXPECT_GT(letters, 50);
  // Overlapping letters hide one another, so the counts differ by the overlaps only.
  EXPECT_NEAR(letters, reflections, letters / 4);
}

TEST(WaterPart, AKeyEndsTheLoopAtTheNextPollAndOneCodeIsRead) {
  for (const ScriptedKey& key : PlainAndExtendedKeys('w', 0x11, 0x4D)) {
    SCOPED_TRACE(key.name);
    PartMachine part;
    const int64_t key_ps = TypeKeyAt(part, part.now_ps() + 5'000 * kMs + 7 * kMs, key);
    ASSERT_EQ(part.Run(WaterPart), -1);

    const std::vector<int64_t> shows = ShowTimes(part.log());
    ASSERT_GE(shows.size(), 3u);
    ExpectTheKeyEndedTheLoop(part.log(), shows, 1u + 17u * 144u, key_ps, key);
    EXPECT_TRUE(PageIsBlack(part.machine().vga(), 2));
  }
}

TEST(WaterPart, LettersBobOnAWaveThirtyTwoDegreesApart) {
  struct Case {
    int16_t w;
    int16_t r;
    int16_t y;
  };
  const Case kCases[] = {
      {0, 0, 100},     // sin 0
      {90, 0, 122},    // 1,000,000 div 45,000 = 22: the lowest
      {270, 0, 78},    // the highest
      {10, 1, 114},    // 42 degrees: 669,131 div 45,000 = 14
      {10, 15, 117},   // 490 wraps to 130: 766,044 gives 17
      {350, 15, 120},  // 830 wraps twice to 110: 939,693 gives 20
      {200, 0, 93},    // -342,020: -7.6 truncates to -7
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "w " << c.w << " r " << c.r);
    EXPECT_EQ(WaterLetterRow(c.w, c.r), c.y);
  }
}

TEST(WaterPart, EachLineUnfoldsStaysAndFoldsInOneHundredFortyFourFrames) {
  WaterLineState state;
  for (int line = 1; line <= kWaterLineCount; ++line) {
    SCOPED_TRACE(line);
    for (int frame = 1; frame <= kWaterFramesPerLine; ++frame) {
      ASSERT_EQ(state.L, line);
      // The spacing the frame draws with: 0..17, 18 held, then 17..0.
      const int expected = frame <= 18 ? frame - 1 : frame <= 126 ? 18 : 144 - frame;
      ASSERT_EQ(state.s, expected) << frame;
      StepWaterLine(state);
    }
    EXPECT_EQ(state.c, 0);
    EXPECT_EQ(state.d, 1);
  }
  EXPECT_EQ(state.L, kWaterLineCount + 1);
}

TEST(WaterPart, TextLinesAreSixteenCharactersTheLargeFontKnows) {
  ASSERT_EQ(WaterTextLines.size(), 17u);
  for (size_t i = 0; i < WaterTextLines.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(WaterTextLines[i].size(), 16u);
    EXPECT_LE(WaterTextLines[i].size(), static_cast<size_t>(kWaterLineCapacity));
    EXPECT_NE(WaterTextLines[i].find_first_not_of(' '), std::string_view::npos);
    for (char ch : WaterTextLines[i]) {
      const bool letter = ch >= 'A' && ch <= 'Z';
      EXPECT_TRUE(letter || ch == ' ' || ch == ',' || ch == '-' || ch == ':') << ch;
    }
  }
}

}  // namespace
