// GirlsPart: its 251 shows, the fifth module, what it leaves behind (a faded-out DAC, the
// picture's palette with the flag colours in the shadow palette, a black page 2), the flag
// on the last drawn page, a key ending it at the next poll, and the column and slant
// arithmetic of the flag.
#include "parts/girls_part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "modex/mx_state.h"
#include "part_support.h"
#include "pc/heap.h"
#include "toolkit/shadow_palette.h"

namespace {

using namespace parts_testing;
using pc::DemoEventKind;

// A 62-step fade-out ends at 0 for every component below 63 and at 1 for 63.
void ExpectFadedOut(pc::Vga& vga) {
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const pc::DacColor dac = vga.Dac(i);
    EXPECT_EQ(dac.r, ShadowPalette[3 * i] == 63 ? 1 : 0);
    EXPECT_EQ(dac.g, ShadowPalette[3 * i + 1] == 63 ? 1 : 0);
    EXPECT_EQ(dac.b, ShadowPalette[3 * i + 2] == 63 ? 1 : 0);
  }
}

TEST(GirlsPart, RunsTwoHundredFiftyFramesAndFadesOut) {
  PartMachine part;
  const size_t heap_before = part.machine().heap().bytes_in_use();
  ASSERT_EQ(part.Run(GirlsPart), -1);

  // The show before the fade-in, then one per frame.
  EXPECT_EQ(ShowTimes(part.log()).size(), 1u + 250u);
  EXPECT_EQ(part.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(EventNames(part.log(), DemoEventKind::kModuleStart),
            std::vector<std::string>{"quirn05.dat"});
  EXPECT_EQ(part.machine().heap().bytes_in_use(), heap_before);

  pc::Vga& vga = part.machine().vga();
  ExpectFadedOut(vga);
  std::array<uint8_t, 768> expected = StorePalette(18);
  expected[3 * 2] = 63;
  expected[3 * 3] = expected[3 * 3 + 1] = expected[3 * 3 + 2] = 63;
  expected[3 * 4 + 2] = 40;
  for (int i = 0; i < 768; ++i) EXPECT_EQ(ShadowPalette[i], expected[i]) << i;
  EXPECT_TRUE(PageIsBlack(vga, 2));
  EXPECT_EQ(g_mx.DrawPage, 2);
  // Frame 250 showed page 1 and drew the never-shown last frame on page 0.
  EXPECT_EQ(g_mx.ShownPage, 1);

  // The slant and wave of frame 250: s after 249 steps, w = 2,500 mod 360.
  int8_t s = 10, step = 1;
  for (int frame = 1; frame < 250; ++frame) StepFlagSlant(s, step);
  const int16_t w = 2'500 % 360;
  // Column 160 is drawn last, so both its lines show whole: top, band joins, bottom.
  const FlagColumn last = FlagColumnAt(w, 160, s);
  for (int offset = 0; offset <= 1; ++offset) {
    SCOPED_TRACE(offset);
    const int x = last.x + offset;
    EXPECT_EQ(PagePixel(vga, 0, x, last.t), 2);
    EXPECT_EQ(PagePixel(vga, 0, x + s, last.t + 20), 2);
    EXPECT_EQ(PagePixel(vga, 0, x + s, last.t + 21), 3);
    EXPECT_EQ(PagePixel(vga, 0, x + 2 * s, last.t + 40), 3);
    EXPECT_EQ(PagePixel(vga, 0, x + 2 * s, last.t + 41), 4);
    EXPECT_EQ(PagePixel(vga, 0, x + 3 * s, last.t + 60), 4);
  }
  // Page 3 keeps the bare picture: nothing of the flag colours above the flag's rows.
  for (int x = 0; x < 320; ++x) {
    for (int y = 0; y < 38; ++y) ASSERT_EQ(PagePixel(vga, 0, x, y), PagePixel(vga, 3, x, y));
  }
}

TEST(GirlsPart, AKeyEndsTheLoopAtTheNextPollAndTheFadeOutStillRuns) {
  for (const ScriptedKey& key : PlainAndExtendedKeys('g', 0x22, 0x50)) {
    SCOPED_TRACE(key.name);
    PartMachine part;
    const int64_t key_ps = TypeKeyAt(part, part.now_ps() + 1'000 * kMs + 3 * kMs, key);
    ASSERT_EQ(part.Run(GirlsPart), -1);

    const std::vector<int64_t> shows = ShowTimes(part.log());
    ASSERT_GE(shows.size(), 3u);
    // Each poll follows its frame's show.
    ExpectTheKeyEndedTheLoop(part.log(), shows, 1u + 250u, key_ps, key);
    ExpectFadedOut(part.machine().vga());
    EXPECT_TRUE(PageIsBlack(part.machine().vga(), 2));
  }
}

TEST(GirlsPart, ColumnsRideTheWaveAndShiftWithHalfTheSlant) {
  struct Case {
    int16_t w;
    int16_t j;
    int8_t s;
    int16_t x;
    int16_t t;
  };
  const Case kCases[] = {
      {0, 0, 0, 80, 70},         // sin 0: the middle row
      {0, 90, 0, 170, 92},       // 1,000,000 div 45,000 = 22: the lowest row
      {270, 0, 0, 80, 48},       // -22: the highest row
      {350, 160, 0, 240, 81},    // 150 degrees: 500,000 div 45,000 = 11
      {10, 20, 11, 105, 86},     // sin 30 gives 11; h = 5
      {10, 20, -21, 90, 71},     // h = -21 div 2 = -10, truncated towards zero
      {10, 20, -1, 100, 81},     // -1 div 2 = 0
      {200, 0, 0, 80, 63},       // sin 200 = -342,020: -7.6 truncates to -7
      {0, 0, -21, 70, 60},       // the leftmost column start
      {270, 160, 20, 250, 100},  // the rightmost: sin 70 = 939,693 gives 20
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "w " << c.w << " j " << c.j << " s " << int{c.s});
    const FlagColumn column = FlagColumnAt(c.w, c.j, c.s);
    EXPECT_EQ(column.x, c.x);
    EXPECT_EQ(column.t, c.t);
  }
  // Without slant column j + 1 starts where column j's second line lies, and is drawn
  // over it.
  for (int16_t j = 0; j < 160; ++j) {
    EXPECT_EQ(FlagColumnAt(40, static_cast<int16_t>(j + 1), 0).x, FlagColumnAt(40, j, 0).x + 1);
  }
}

TEST(GirlsPart, TheSlantSwingsBetweenMinusTwentyOneAndTwenty) {
  int8_t s = 10, step = 1;
  std::vector<int> seen = {s};
  for (int frame = 0; frame < 200; ++frame) {
    StepFlagSlant(s, step);
    seen.push_back(s);
  }
  // 10 .. 20, down to -21, up to 20, down again.
  std::vector<int> expected;
  for (int v = 10; v <= 20; ++v) expected.push_back(v);
  while (expected.size() < seen.size()) {
    for (int v = 19; v >= -21 && expected.size() < seen.size(); --v) expected.push_back(v);
    for (int v = -20; v <= 20 && expected.size() < seen.size(); ++v) expected.push_back(v);
  }
  EXPECT_EQ(seen, expected);
  // Every column stays inside the page for every slant and angle.
  for (int8_t slant = -21; slant <= 20; ++slant) {
    for (int16_t w = 0; w < 360; w += 10) {
      for (int16_t j : {0, 160}) {
        const FlagColumn column = FlagColumnAt(w, j, slant);
        EXPECT_GE(column.x + std::min(0, 3 * slant), 7);
        EXPECT_LE(column.x + 1 + std::max(0, 3 * slant), 311);
        EXPECT_GE(column.t, 38);
        EXPECT_LE(column.t + 60, 162);
      }
    }
  }
}

}  // namespace
