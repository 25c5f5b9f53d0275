// WormPart: its 1,820 frames between the opening sweep and the closing melt, what it
// leaves behind (a black page 0, the ramp rotated by the frames shown), a key ending it at
// the next poll, and the row and column arithmetic of the rising lines.
#include "parts/worm_part.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "modex/mx_state.h"
#include "part_support.h"
#include "pc/heap.h"
#include "toolkit/fonts.h"
#include "toolkit/shadow_palette.h"
#include "toolkit/tables.h"

namespace {

using namespace parts_testing;
using pc::DemoEventKind;

// The times of the pages shown after the opening sweep and before the closing melt.
std::vector<int64_t> FrameLoopShows(const EventLog& log) {
  return ShowTimesBetween(log, "TileSweepTransition", "MeltTransition");
}

TEST(WormPart, RunsEighteenHundredTwentyFramesAndLeavesTheRampRotated) {
  PartMachine part;
  BlackPalette();  // the four-picture part fades out to black
  const size_t heap_before = part.machine().heap().bytes_in_use();
  ASSERT_EQ(part.Run(WormPart), -1);

  // The frame loop, plus the show after the sweep.
  EXPECT_EQ(FrameLoopShows(part.log()).size(), 1u + 1820u);
  EXPECT_EQ(part.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(part.log().Count(DemoEventKind::kModuleStart), 0);
  EXPECT_EQ(part.machine().heap().bytes_in_use(), heap_before);

  EXPECT_EQ(g_mx.ShownPage, 0);
  EXPECT_TRUE(PageIsBlack(part.machine().vga(), 0));
  // 1,820 rotations are 113 full cycles and 12 steps: entry 16 + k holds 16 + (k + 12) mod 16.
  const std::array<uint8_t, 768> picture = StorePalette(17);
  for (int k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    const int from = 16 + (k + 12) % 16;
    const pc::DacColor dac = part.machine().vga().Dac(16 + k);
    EXPECT_EQ(dac.r, picture[3 * from]);
    EXPECT_EQ(dac.g, picture[3 * from + 1]);
    EXPECT_EQ(dac.b, picture[3 * from + 2]);
    for (int component = 0; component < 3; ++component) {
      EXPECT_EQ(ShadowPalette[3 * (16 + k) + component], picture[3 * from + component]);
    }
  }
  // Entries 15 and 32 reach the shadow palette but never the DAC.
  for (int entry : {15, 32}) {
    for (int component = 0; component < 3; ++component) {
      EXPECT_EQ(ShadowPalette[3 * entry + component], picture[3 * entry + component]);
    }
    const pc::DacColor dac = part.machine().vga().Dac(entry);
    EXPECT_EQ(dac.r + dac.g + dac.b, 0);
  }
  for (int entry = 240; entry <= 245; ++entry) {
    const pc::DacColor dac = part.machine().vga().Dac(entry);
    EXPECT_EQ(dac.r, FontShadePalette[3 * entry]);
    EXPECT_EQ(dac.g + dac.b, 0);
  }
  const pc::DacColor white = part.machine().vga().Dac(1);
  EXPECT_EQ(white.r + white.g + white.b, 3 * 63);
}

TEST(WormPart, AKeyEndsTheLoopAtTheNextPollAndOneCodeIsRead) {
  for (const ScriptedKey& key : PlainAndExtendedKeys(' ', 0x39, 0x48)) {
    SCOPED_TRACE(key.name);
    PartMachine part;
    BlackPalette();
    const int64_t key_ps = TypeKeyAt(part, 3'000 * kMs, key);
    ASSERT_EQ(part.Run(WormPart), -1);

    const std::vector<int64_t> shows = FrameLoopShows(part.log());
    ASSERT_GE(shows.size(), 3u);
    ExpectTheKeyEndedTheLoop(part.log(), shows, 1u + 1820u, key_ps, key);
    EXPECT_EQ(g_mx.ShownPage, 0);
    EXPECT_TRUE(PageIsBlack(part.machine().vga(), 0));
  }
}

TEST(WormPart, LinesRiseOnTheSineArcAndFanOut) {
  struct Case {
    int16_t p;
    int16_t row;
  };
  const Case kRows[] = {
      {0, 181},   // sin 180 = 0: the line starts below the visible text area
      {2, 175},   // -34,899 div 5,514 = -6
      {12, 144},  // glyph rows from 145: still hidden under mode 1
      {14, 138},  // -241,922 div 5,514 = -43: the first visible row
      {90, 0},    // sin 270 = -1,000,000: the top
      {138, 60},  // sin 318 = -669,131 div 5,514 = -121
  };
  for (const Case& c : kRows) {
    SCOPED_TRACE(c.p);
    EXPECT_EQ(WormTextRow(c.p), c.row);
  }

  struct ColumnCase {
    int16_t c;
    int16_t p;
    int16_t x;
  };
  const ColumnCase kColumns[] = {
      {1, 0, 140},    {16, 0, 140},  {1, 138, 2},
      {16, 138, 297}, {8, 138, 140}, {5, 4, 139},  // -12 div 7 truncates towards zero
      {7, 50, 133},   {9, 50, 147},  {1, 2, 138},
  };
  for (const ColumnCase& c : kColumns) {
    SCOPED_TRACE(testing::Message() << "c " << c.c << " p " << c.p);
    EXPECT_EQ(WormCharX(c.c, c.p), c.x);
  }
}

TEST(WormPart, GreetingsAreSixteenCharactersWithTheBlankRecordsInPlace) {
  for (size_t i = 0; i < WormGreetings.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(WormGreetings[i].size(), 16u);
    const bool blank = WormGreetings[i].find_first_not_of(' ') == std::string_view::npos;
    EXPECT_EQ(blank, i + 1 == 1 || i + 1 == 11 || i + 1 == 27);
    for (char ch : WormGreetings[i]) {
      const bool letter = ch >= 'A' && ch <= 'Z';
      EXPECT_TRUE(letter || ch == ' ' || ch == '(' || ch == ')' || ch == ',' || ch == '~') << ch;
    }
  }
}

}  // namespace
