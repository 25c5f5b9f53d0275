// GroupGreetingsPart: the greeting table, the scroll and wave arithmetic, the full run with
// its end state (last frame on screen and in page 2, the colours), the first frame and the
// key rule.
#include "parts/group_greetings_part.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/picture_store.h"
#include "modex/mx_state.h"
#include "part_support.h"
#include "pc/heap.h"
#include "toolkit/fonts.h"

namespace {

using namespace parts_testing;
using pc::DemoEventKind;

TEST(GroupGreetingsPart, TextHasTheStatedLengthsAndLargeFontCharacters) {
  const size_t kLengths[kGreetingStringCount] = {24, 22, 45, 44, 27, 15};
  for (int n = 0; n < kGreetingStringCount; ++n) {
    const std::string_view s = GreetingScrollText[n];
    EXPECT_EQ(s.size(), kLengths[n]) << n + 1;
    EXPECT_LE(s.size(), size_t{kGreetingStringCapacity});
    const bool blank = s.find_first_not_of(' ') == std::string_view::npos;
    EXPECT_EQ(blank, n == 5) << n + 1;
    for (char ch : s) {
      EXPECT_TRUE((ch >= 'A' && ch <= 'Z') ||
                  std::string_view(" ,.:-!").find(ch) != std::string_view::npos)
          << n + 1 << ": " << ch;
    }
  }
}

TEST(GroupGreetingsPart, WaveFollowsTheTruncatedSine) {
  struct Case {
    int slot;
    int16_t w;
    int16_t y;
  };
  const Case kCases[] = {
      {0, 0, 60},     {0, 90, 112}, {0, 270, 8},
      {2, 80, 112},   {1, 175, 60}, {0, 190, 51},  // -173,648 div 18,928 truncates to -9, not -10
      {3, 340, 56},                                // -87,156 gives -4
      {15, 350, 107},                              // 425 degrees wrap to 65
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(GreetingGlyphY(c.slot, c.w), c.y) << c.slot << "," << c.w;
  }
}

TEST(GroupGreetingsPart, ScrollRunsTheWholeTextWithoutGapsIn810Frames) {
  std::string running;
  for (std::string_view s : GreetingScrollText) running += s;
  GreetingScroll scroll = StartGreetingScroll();
  int frames = 0;
  int steps = 0;
  const int16_t kOffsets[5] = {16, 12, 8, 4, 20};
  while (scroll.L < kGreetingStringCount) {
    AdvanceGreetingScroll(scroll);
    ++frames;
    if (scroll.xo == 20) ++steps;
    ASSERT_EQ(scroll.xo, kOffsets[(frames - 1) % 5]) << frames;
    // The window shows the running text from character steps + 1 on, up to the end of
    // the working text, whichever string the scroll stands in.
    for (int r = 0; r < 16; ++r) {
      const char ch = GreetingCharacter(scroll, r);
      if (ch == 0) {
        ASSERT_GT(scroll.pos + r, scroll.length) << frames;
        continue;
      }
      ASSERT_EQ(ch, running[steps + r]) << frames << ":" << r;
    }
  }
  EXPECT_EQ(frames, 810);
  EXPECT_EQ(steps, 162);
}

// The background as LoadPicture leaves it on a cleared page, and the strips laid over it.
struct Pictures {
  driver::PictureRecord background, overlay;
};

Pictures ReadPictures() {
  return {StoreRecord(5), StoreRecord(6)};
}

uint8_t Background(const Pictures& pictures, int x, int y) {
  const uint8_t v = pictures.background.Pixel(x, y);
  return v == 255 ? 0 : v;
}

// The strip pixel over (x, y), or 0 where the strips leave the page alone.
uint8_t StripAt(const Pictures& pictures, int x, int y) {
  if (y >= 199) return 0;
  int source = -1;
  if (x < 90) source = x + 3;
  if (x >= 267) source = x;
  if (source < 0) return 0;
  const uint8_t v = pictures.overlay.Pixel(source, y);
  return v == 95 ? 0 : v;
}

void ExpectBackgroundWithStrips(PartMachine& m, const Pictures& pictures, uint16_t page,
                                bool with_strips) {
  for (uint16_t y = 0; y < 200; ++y) {
    for (uint16_t x = 0; x < 320; ++x) {
      const uint8_t strip = with_strips ? StripAt(pictures, x, y) : 0;
      const uint8_t want = strip != 0 ? strip : Background(pictures, x, y);
      ASSERT_EQ(PagePixel(m, page, x, y), want) << page << ":" << x << "," << y;
    }
  }
}

void ExpectSamePages(PartMachine& m, uint16_t a, uint16_t b) {
  for (uint16_t y = 0; y < 200; ++y) {
    for (uint16_t x = 0; x < 320; ++x) {
      ASSERT_EQ(PagePixel(m, a, x, y), PagePixel(m, b, x, y)) << x << "," << y;
    }
  }
}

TEST(GroupGreetingsPart, RunsUntilTheTextIsOutAndLeavesTheColours) {
  PartMachine m;
  const size_t heap_before = m.machine().heap().bytes_in_use();
  m.Run(GroupGreetingsPart);
  // Both strips (and every picture buffer) are given back.
  EXPECT_EQ(m.machine().heap().bytes_in_use(), heap_before);
  // The first show, the sweep's two, the show before the loop, then 810 frames.
  EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 1 + 2 + 1 + 810);
  EXPECT_EQ(m.log().Count(DemoEventKind::kTransitionStart), 1);
  EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(m.log().Count(DemoEventKind::kModuleStart), 0);
  EXPECT_EQ(g_mx.ShownPage, 1);
  EXPECT_EQ(g_mx.DrawPage, 0);

  // Frame 809, on screen and in page 2, shows only the spaces after the closing line.
  const Pictures pictures = ReadPictures();
  ExpectBackgroundWithStrips(m, pictures, 1, true);
  ExpectSamePages(m, 1, 2);

  for (int i = 0; i < 256; ++i) {
    const pc::DacColor dac = m.machine().vga().Dac(i);
    int r = 0, g = 0, b = 0;
    const uint8_t* shadow = nullptr;
    if (i >= 1 && i <= 95) shadow = &pictures.overlay.palette[3 * i];
    if (i >= 98 && i <= 121) shadow = &pictures.background.palette[3 * i];
    if (shadow != nullptr) {
      r = shadow[0], g = shadow[1], b = shadow[2];
    }
    if (i >= 122 && i <= 142) {
      const uint8_t* base = &pictures.background.palette[3 * (i - 21)];
      r = (base[0] + 10) & 63, g = (base[1] + 10) & 63, b = (base[2] + 20) & 63;
    }
    ASSERT_EQ(dac.r, r) << i;
    ASSERT_EQ(dac.g, g) << i;
    ASSERT_EQ(dac.b, b) << i;
    // The shadow palette holds the two pictures' ranges only.
    ASSERT_EQ(ShadowPalette[3 * i], shadow != nullptr ? shadow[0] : 0) << i;
  }
}

TEST(GroupGreetingsPart, KeyEndsTheFirstFrameWhichShowsTheCleanBackground) {
  const std::vector<int64_t> shows = ShowTimesOfACutRun(GroupGreetingsPart, 5000 * kMs);
  ASSERT_GT(shows.size(), 6u);
  const Pictures pictures = ReadPictures();
  for (const ScriptedKey& key : PlainAndExtendedKeys('x', 0x2D, 0x2D)) {
    SCOPED_TRACE(key.name);
    PartMachine m;
    // After the show before the loop: frame 1 is drawn, polls and ends the part.
    TypeKeyAt(m, (shows[3] + shows[4]) / 2, key);
    const size_t heap_before = m.machine().heap().bytes_in_use();
    m.Run(GroupGreetingsPart);
    EXPECT_EQ(m.machine().heap().bytes_in_use(), heap_before);
    EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 5);
    ExpectOneCodeRead(m.log(), key);
    DrainKeys();
    EXPECT_FALSE(pc::KeyPressed());
    // Frame 1 showed page 0: the clean background, no strips; it is copied to page 2.
    EXPECT_EQ(g_mx.ShownPage, 0);
    ExpectBackgroundWithStrips(m, pictures, 0, false);
    ExpectSamePages(m, 0, 2);

    // Frame 1 on page 1 (xo 16, w 10): under the strips their pixels; between them the
    // background, raised by 21 only inside each glyph's double-height rows.
    int raised = 0;
    for (int r = 0; r < 16; ++r) {
      const int left = 16 - 20 + 20 * r + 1;
      if (left < 90 || left + 17 >= 267) continue;
      const int top = GreetingGlyphY(r, 10) + 2;
      for (int y = 0; y < 200; ++y) {
        for (int x = left; x < left + 18; ++x) {
          const uint8_t bg = Background(pictures, x, y);
          const uint8_t v = PagePixel(m, 1, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
          if (v == bg) continue;
          ASSERT_EQ(v, static_cast<uint8_t>(bg + 21)) << x << "," << y;
          ASSERT_GE(y, top) << r;
          ASSERT_LE(y, top + 27) << r;
          ++raised;
        }
      }
    }
    EXPECT_GT(raised, 0);
    for (int y = 0; y < 199; ++y) {
      for (int x : {0, 50, 89, 267, 300, 319}) {
        const uint8_t strip = StripAt(pictures, x, y);
        if (strip != 0) {
          ASSERT_EQ(PagePixel(m, 1, static_cast<uint16_t>(x), static_cast<uint16_t>(y)), strip);
        }
      }
    }
  }
}

}  // namespace
