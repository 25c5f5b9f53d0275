// FourPicturePart: the back-and-forth page sequence, 150 steps of at least 50 ms after the
// fade-in, the key rule, and the hand-over: pictures 1..4 in pages 0..3, draw page 3 and
// both palettes black.
#include "parts/four_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver/picture_store.h"
#include "modex/mx_state.h"
#include "part_support.h"

namespace {

using namespace parts_testing;
using pc::DemoEventKind;

// The page shows of the run, with the page each showed.
std::vector<SeenEvent> Shows(PartMachine& m) {
  std::vector<SeenEvent> shows;
  for (const SeenEvent& event : m.log().events) {
    if (event.kind == DemoEventKind::kPageShown) shows.push_back(event);
  }
  return shows;
}

TEST(FourPicturePart, PageSequenceGoesForwardsAndBack) {
  struct Case {
    int step;
    uint16_t page;
  };
  const Case kCases[] = {{1, 0}, {2, 1}, {3, 2},  {4, 3},  {5, 2},  {6, 1},
                         {7, 0}, {8, 1}, {12, 1}, {13, 0}, {150, 1}};
  for (const Case& c : kCases) EXPECT_EQ(FourPicturePageAtStep(c.step), c.page) << c.step;
  for (int n = 1; n < kFourPictureSteps; ++n) {
    EXPECT_NE(FourPicturePageAtStep(n), FourPicturePageAtStep(n + 1)) << n;
  }
}

TEST(FourPicturePart, Plays150StepsAndLeavesThePicturesInTheirPages) {
  PartMachine m;
  EXPECT_EQ(m.Run(FourPicturePart), -1);
  const std::vector<SeenEvent> shows = Shows(m);
  // The show of page 0 before the fade-in, then one per step.
  ASSERT_EQ(shows.size(), 151u);
  EXPECT_EQ(shows[0].index, 0);
  for (int n = 1; n <= kFourPictureSteps; ++n) {
    EXPECT_EQ(shows[n].index, FourPicturePageAtStep(n)) << n;
    if (n >= 2) {
      // 50 ms, then the wait for the next retrace start (a frame is about 14.3 ms).
      const int64_t gap_ps = shows[n].time_ps - shows[n - 1].time_ps;
      EXPECT_GE(gap_ps, 50 * kMs) << n;
      EXPECT_LE(gap_ps, 65 * kMs) << n;
    }
  }
  EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 0);

  EXPECT_EQ(g_mx.ShownPage, 1);
  EXPECT_EQ(g_mx.DrawPage, 3);
  EXPECT_EQ(ScreenWidth, 320);
  EXPECT_EQ(ScreenHeight, 200);
  for (int c = 0; c < 256; ++c) {
    const pc::DacColor colour = m.machine().vga().Dac(c);
    EXPECT_EQ(colour.r | colour.g | colour.b, 0) << c;
  }
  for (int i = 0; i < 768; ++i) EXPECT_EQ(ShadowPalette[i], 0) << i;
  for (int k = 1; k <= 4; ++k) {
    const driver::PictureRecord record = StoreRecord(k);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        // Transparent 255 leaves the cleared page beneath.
        const uint8_t v = record.Pixel(x, y);
        ASSERT_EQ(PagePixel(m, k - 1, x, y), v == 255 ? 0 : v) << k << ": " << x << "," << y;
      }
    }
  }
}

// A key pending from the start (the fade-in costs no time here) ends the playback after
// its first step; the fade-out still runs and leaves everything black.
TEST(FourPicturePart, KeyEndsThePlaybackAfterItsStep) {
  for (const ScriptedKey& key : PlainAndExtendedKeys('k', 0x25, 0x25)) {
    SCOPED_TRACE(key.name);
    PartMachine m;
    TypeKeyAt(m, m.now_ps() + 1, key);
    m.Run(FourPicturePart);
    const std::vector<SeenEvent> shows = Shows(m);
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_EQ(shows[1].index, 0);
    ExpectOneCodeRead(m.log(), key);
    EXPECT_EQ(g_mx.ShownPage, 0);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(ShadowPalette[i], 0);
    for (int col = 0; col < 256; ++col) {
      const pc::DacColor colour = m.machine().vga().Dac(col);
      ASSERT_EQ(colour.r | colour.g | colour.b, 0) << col;
    }
  }
}

// On the 486 the fade-in takes about 32 ms of port writes: a key pressed in it lets the
// playback show its first step and then ends it.
TEST(FourPicturePart, KeyDuringTheFadeInOnThe486) {
  int64_t first_step_ps = 0;
  {
    PartMachine m({.profile = pc::CostProfileId::k486});
    m.Run(FourPicturePart);
    const std::vector<SeenEvent> shows = Shows(m);
    ASSERT_EQ(shows.size(), 151u);
    first_step_ps = shows[1].time_ps;
  }
  PartMachine m({.profile = pc::CostProfileId::k486});
  // The step's show waits at most one frame (14.3 ms) after the fade ends.
  m.machine().ScheduleKey(first_step_ps - 20 * kMs, 'k', 0x25);
  m.Run(FourPicturePart);
  const std::vector<SeenEvent> shows = Shows(m);
  ASSERT_EQ(shows.size(), 2u);
  EXPECT_EQ(shows[1].time_ps, first_step_ps);
  EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 1);
  EXPECT_FALSE(pc::KeyPressed());
  for (int c = 0; c < 256; ++c) {
    const pc::DacColor colour = m.machine().vga().Dac(c);
    ASSERT_EQ(colour.r | colour.g | colour.b, 0) << c;
  }
}

}  // namespace
