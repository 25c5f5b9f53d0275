// TextScrollerPart: 49 cycles of 50 frames between the opening dissolve and the closing
// melt, the palette it leaves (253 faded to 14, 254 white, 255 untouched), a key ending it
// only after its cycle, the particle paths and the text table.
#include "parts/text_scroller_part.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "modex/modex.h"
#include "modex/mx_state.h"
#include "part_support.h"
#include "pc/heap.h"
#include "toolkit/fonts.h"
#include "toolkit/shadow_palette.h"

namespace {

using namespace parts_testing;
using pc::DemoEventKind;

// The times of the pages shown after the opening dissolve and before the closing melt.
std::vector<int64_t> CycleShows(const EventLog& log) {
  return ShowTimesBetween(log, "TileDissolveTransition", "MeltTransition");
}

TEST(TextScrollerPart, RunsFortyNineCyclesAndLeavesTheFadedGreyAndWhite) {
  PartMachine part;
  MxSetColor(255, 10, 20, 30);
  const size_t heap_before = part.machine().heap().bytes_in_use();
  ASSERT_EQ(part.Run(TextScrollerPart), -1);

  EXPECT_EQ(CycleShows(part.log()).size(), 49u * 50u);
  EXPECT_EQ(part.log().Count(DemoEventKind::kTransitionStart), 2);
  EXPECT_EQ(part.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(part.machine().heap().bytes_in_use(), heap_before);

  EXPECT_EQ(g_mx.ShownPage, 0);
  pc::Vga& vga = part.machine().vga();
  EXPECT_TRUE(PageIsBlack(vga, 0));
  const std::array<uint8_t, 768> picture = StorePalette(11);
  ExpectDacHolds(vga, picture, 0, 252);
  for (int i = 0; i < 3 * 255; ++i) EXPECT_EQ(ShadowPalette[i], picture[i]) << i;
  ExpectDac(vga, 253, 14, 14, 14);
  const pc::DacColor white = vga.Dac(254);
  EXPECT_EQ(white.r + white.g + white.b, 3 * 63);
  ExpectDac(vga, 255, 10, 20, 30);
}

TEST(TextScrollerPart, AKeyEndsThePartOnlyAfterItsCycle) {
  struct Case {
    ScriptedKey key;
    int64_t key_after_ms;  // after the start of the cycles
    size_t frames;
  };
  const Case kCases[] = {
      {{"key in the first cycle", 'x', 0x2D, false}, 100, 50},
      {{"extended key in the second cycle", 0, 0x4B, true}, 900, 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key.name);
    PartMachine part;
    // The dissolve runs 380 steps of 1 ms after its first show.
    TypeKeyAt(part, part.now_ps() + (400 + c.key_after_ms) * kMs, c.key);
    ASSERT_EQ(part.Run(TextScrollerPart), -1);
    EXPECT_EQ(CycleShows(part.log()).size(), c.frames);
    ExpectOneCodeRead(part.log(), c.key);
    // A cycle always runs its fifty frames: the fading line ends at 14.
    EXPECT_EQ(part.machine().vga().Dac(253).r, 14);
    EXPECT_TRUE(PageIsBlack(part.machine().vga(), 0));
  }
}

TEST(TextScrollerPart, ParticlesArriveOnTheirGlyphPixelAfterOneStepPerRow) {
  const uint16_t kTargets[] = {0, 1, 77, 160, 318, 319};
  for (uint16_t x : kTargets) {
    for (uint8_t y = 0; y <= 17; ++y) {
      for (uint8_t start_row = 19; start_row <= 48; ++start_row) {
        for (uint16_t start_x = 0; start_x < 320; ++start_x) {
          TextParticle particle = MakeTextParticle(x, y, start_x, start_row);
          for (int step = 0; step < start_row - y; ++step) MoveTextParticle(particle);
          ASSERT_EQ(particle.CurrentRow, y);
          ASSERT_EQ(TextParticleColumn(particle), x)
              << "from " << start_x << "," << int{start_row} << " to " << x << "," << int{y};
          MoveTextParticle(particle);  // arrived: it stays
          ASSERT_EQ(particle.CurrentRow, y);
        }
      }
    }
  }

  struct Case {
    uint16_t x;
    uint8_t y;
    uint16_t start_x;
    uint8_t start_row;
    float step;
  };
  const Case kCases[] = {
      {100, 5, 100, 30, 0.0f},   // straight up
      {0, 1, 47, 48, -1.0f},     // the farthest start row: 47 steps
      {319, 17, 0, 19, 159.5f},  // two steps across the screen
      {10, 0, 30, 40, -0.5f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.start_x << " to " << c.x);
    const TextParticle particle = MakeTextParticle(c.x, c.y, c.start_x, c.start_row);
    EXPECT_EQ(particle.XStep, c.step);
    EXPECT_EQ(particle.TargetX, c.x);
    EXPECT_EQ(particle.TargetRow, c.y);
    EXPECT_EQ(particle.CurrentX, static_cast<float>(c.start_x));
    EXPECT_EQ(particle.CurrentRow, c.start_row);
  }

  // Drawn at the nearest column, halves to the even neighbour.
  TextParticle half{};
  half.CurrentX = 2.5f;
  EXPECT_EQ(TextParticleColumn(half), 2);
  half.CurrentX = 3.5f;
  EXPECT_EQ(TextParticleColumn(half), 4);
  half.CurrentX = 3.49f;
  EXPECT_EQ(TextParticleColumn(half), 3);
}

TEST(TextScrollerPart, EachFrameRestoresUpToRow199AndFadesTheOldLine) {
  struct Case {
    int l;
    uint8_t level;
    uint16_t bottom;
  };
  const Case kCases[] = {{0, 63, 199}, {1, 62, 199}, {2, 61, 198}, {49, 14, 151}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.l);
    EXPECT_EQ(FadingLineLevel(c.l), c.level);
    EXPECT_EQ(RestoredBottomRow(c.l), c.bottom);
  }
  EXPECT_EQ(FadingLineLevel(62), 1);
  EXPECT_EQ(FadingLineLevel(63), 0);
}

TEST(TextScrollerPart, LinesAreSixteenCentredCharactersAndTheLastLightsNothing) {
  PartMachine part;
  const std::string_view kSeparators = "~~~~~~..........";
  for (int n = 1; n <= 52; ++n) {
    SCOPED_TRACE(n);
    const std::string_view line = ParticleTextLines[n - 1];
    EXPECT_EQ(line.size(), 16u);
    if (n == 6 || n == 13 || n == 33 || n == 38 || n == 49) {
      EXPECT_EQ(line, kSeparators);
    }
    int width = 0;
    for (char ch : line) {
      EXPECT_TRUE(ch == '~' || ch == ' ' || LargeGlyphFor(static_cast<uint8_t>(ch)) != 44) << ch;
      EXPECT_FALSE(ch >= 'a' && ch <= 'z');
      width += ch == '~' ? 10 : 20;
    }
    EXPECT_LE(width, 320);
    // Only leading half-width spaces: with t of them the margins are 10 t on both sides.
    const size_t tildes = line.find_first_not_of('~');
    EXPECT_EQ(line.find('~', tildes), std::string_view::npos);
  }
  EXPECT_EQ(ParticleTextLines[51], "                ");
  MxSetDrawPage(2);
  MxClearPage(0);
  DrawLargeText(ParticleTextLines[51], 0, 0, 254, 4);
  EXPECT_TRUE(PageIsBlack(part.machine().vga(), 2));
}

}  // namespace
