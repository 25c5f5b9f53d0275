// GreenLogoPart: the wave border's wrapped 16-bit divisor, the credits table, the
// 336-frame loop between the two sweeps and the melt, the key rule, and the hand-over:
// page 0 black and the logo's palette, the reds and the greys in the DAC.
#include "parts/green_logo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modex/mx_state.h"
#include "part_support.h"
#include "pc/heap.h"
#include "toolkit/tables.h"

namespace {

using namespace parts_testing;
using pc::DemoEventKind;

// The times of the page shows of the frame loop: after the second sweep, before the melt.
std::vector<int64_t> LoopShows(const EventLog& log) {
  const size_t first_sweep_end =
      FindEvent(log, DemoEventKind::kTransitionEnd, "TileSweepTransition");
  const size_t second_sweep_end =
      FindEvent(log, DemoEventKind::kTransitionEnd, "TileSweepTransition", first_sweep_end + 1);
  return ShowTimes(log, second_sweep_end,
                   FindEvent(log, DemoEventKind::kTransitionStart, "MeltTransition"));
}

TEST(GreenLogoPart, WaveBorderDividesByTheWrappedProduct) {
  EXPECT_EQ(kWaveDivisor, 9464);
  struct Case {
    int16_t angle;
    int16_t x;
  };
  const Case kCases[] = {
      {0, 160},   {90, 265}, {180, 160}, {270, 55}, {450, 265},  // 450 wraps to 90
      {630, 55},                                                 // 630 wraps to 270
      {30, 212},   // 500,000 div 9,464 = 52.8 truncates to 52
      {210, 108},  // -52.8 truncates towards zero, to -52
      {359, 159},  // -17,452 div 9,464 = -1
      {1, 161},
  };
  for (const Case& c : kCases) EXPECT_EQ(WaveBorderX(c.angle), c.x) << c.angle;
}

TEST(GreenLogoPart, CreditsAre26LinesOf21CharactersWithTheBlankLinesInPlace) {
  ASSERT_EQ(Credits.size(), 26u);
  const std::string blank(kCreditsCapacity, ' ');
  for (int m = 1; m <= kCreditsCount; ++m) {
    const std::string_view line = CreditsLine(m);
    EXPECT_EQ(line.size(), 21u) << m;
    if (m <= 4 || m >= 20) {
      EXPECT_EQ(line, blank) << m;
    }
    for (char ch : line) {
      const bool allowed = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ' ||
                           ch == '.' || ch == '/' || ch == '?';
      EXPECT_TRUE(allowed) << "line " << m << " '" << ch << "'";
    }
  }
  EXPECT_NE(CreditsLine(5), blank);
  EXPECT_EQ(CreditsLine(27), blank);
}

TEST(GreenLogoPart, Runs336FramesThenMeltsToBlack) {
  PartMachine m;
  const size_t heap_before = m.machine().heap().bytes_in_use();
  EXPECT_EQ(m.Run(GreenLogoPart), -1);
  EXPECT_EQ(m.machine().heap().bytes_in_use(), heap_before);

  int shows_outside_melt = 0;
  bool in_melt = false;
  for (const SeenEvent& event : m.log().events) {
    if (event.kind == DemoEventKind::kTransitionStart) in_melt = event.name == "MeltTransition";
    if (event.kind == DemoEventKind::kTransitionEnd) in_melt = false;
    if (event.kind == DemoEventKind::kPageShown && !in_melt) ++shows_outside_melt;
  }
  EXPECT_EQ(
      EventNames(m.log(), DemoEventKind::kTransitionStart),
      (std::vector<std::string>{"TileSweepTransition", "TileSweepTransition", "MeltTransition"}));
  // The opening show, two per sweep, 336 frames.
  EXPECT_EQ(shows_outside_melt, 1 + 4 + 336);
  EXPECT_EQ(LoopShows(m.log()).size(), 336u);
  EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(m.log().Count(DemoEventKind::kModuleStart), 1);

  EXPECT_EQ(g_mx.ShownPage, 0);
  EXPECT_TRUE(PageIsBlack(m.machine().vga(), 0));
  const std::array<uint8_t, 768> logo = StorePalette(15);
  // The shadow palette's colours, but the two reds and the greys of the font shades.
  std::array<uint8_t, 768> expected;
  std::copy(ShadowPalette, ShadowPalette + 768, expected.begin());
  expected[3 * 100] = 27;
  expected[3 * 100 + 1] = expected[3 * 100 + 2] = 0;
  expected[3 * 101] = 45;
  expected[3 * 101 + 1] = expected[3 * 101 + 2] = 0;
  for (int c = 240; c <= 245; ++c) {
    expected[3 * c] = expected[3 * c + 1] = expected[3 * c + 2] = FontShadePalette[3 * c];
  }
  ExpectDacHolds(m.machine().vga(), expected, 0, 255);
  for (int i = 0; i < 3 * 60; ++i) EXPECT_EQ(ShadowPalette[i], logo[i]) << i;
  EXPECT_EQ(m.machine().vga().Dac(245).r, 0);
  EXPECT_EQ(m.machine().vga().Dac(241).r, 50);
}

// A key ends the loop after the frame in progress; one code is read and the second code
// of an extended key stays for the driver.
TEST(GreenLogoPart, KeyEndsTheLoopAfterTheFrameInProgress) {
  for (const ScriptedKey& key : PlainAndExtendedKeys('x', 0x2D, 0x2D)) {
    SCOPED_TRACE(key.name);
    PartMachine m;
    const int64_t key_ps = TypeKeyAt(m, m.now_ps() + 3000 * kMs, key);
    m.Run(GreenLogoPart);
    const std::vector<int64_t> shows = LoopShows(m.log());
    // Drawing costs nothing here: the poll after the show at or after the key sees it.
    ExpectTheKeyEndedTheLoop(m.log(), shows, 336u, key_ps, key);
  }
}

}  // namespace
