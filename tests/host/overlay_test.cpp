// The on-screen display's text (tracker rows, the playing row, notes, instruments and
// effects), its size at every window size, the window title, and the opening window fitted
// to the screen.
#include "host/window/overlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/window/display_layout.h"
#include "host/window/viewer_status.h"

namespace host {
namespace {

// A 4-channel pattern with three cells: C-2 (period 428) of sample 1 with C40 on row 0,
// A#1 (480) of sample 12 with an arpeggio 047 on row 1, and a lone effect F06 on row 2.
ViewerStatus TrackerFixture(int playing_row) {
  ViewerStatus status;
  status.part_order = 5;
  std::strcpy(status.part_name.data(), "WormPart");
  status.time_ps = 43'250'000'000'000;
  status.music = true;
  std::strcpy(status.module_name.data(), "quirn02.dat");
  status.row.order = 3;
  status.row.song_length = 12;
  status.row.pattern = 7;
  status.row.row = playing_row;
  status.row.speed = 6;
  status.row.tempo_bpm = 125;
  status.row.channel_count = 4;
  const uint8_t row0[4] = {0x01, 0xAC, 0x1C, 0x40};  // sample 1, period 0x1AC = 428, C40
  const uint8_t row1[4] = {0x01, 0xE0, 0xC0, 0x47};  // sample 0x0C, period 0x1E0 = 480, 047
  const uint8_t row2[4] = {0x00, 0x00, 0x0F, 0x06};  // F06
  std::memcpy(&status.cells[0], row0, 4);
  std::memcpy(&status.cells[(1 * 4 + 1) * 4], row1, 4);
  std::memcpy(&status.cells[(2 * 4 + 3) * 4], row2, 4);
  return status;
}

TEST(Overlay, TrackerRowsCentreThePlayingRowWithEachChannelsCells) {
  OverlayInfo info{14, "486", true, false};
  const std::vector<std::string> lines = OverlayLines(TrackerFixture(1), info, false, 5);
  ASSERT_EQ(lines.size(), 4u + 5u);
  EXPECT_EQ(lines[0], "5/14 WormPart  0:43.2  486  paused");
  EXPECT_EQ(lines[2], "quirn02.dat  order 3/12  pattern 7  row 1  speed 6  tempo 125");
  // Rows -1 .. 3 around the playing row 1 (the middle line): -1 is empty.
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "00 C-2 01 C40 --- .. ... --- .. ... --- .. ...");
  EXPECT_EQ(lines[6], "01 --- .. ... A#1 0C 047 --- .. ... --- .. ...");
  EXPECT_EQ(lines[7], "02 --- .. ... --- .. ... --- .. ... --- .. F06");
  EXPECT_EQ(lines[8], "03 --- .. ... --- .. ... --- .. ... --- .. ...");
  const std::vector<std::string> compact = OverlayLines(TrackerFixture(1), info, true, 5);
  EXPECT_EQ(compact[6], "01 --- A#1 --- ---");
}

TEST(Overlay, FitsEveryWindowAndGrowsByWholeFactors) {
  ViewerStatus status = TrackerFixture(10);
  status.row.channel_count = 8;
  const OverlayInfo info{14, "486", false, false};
  struct Case {
    int width, height;
  };
  const Case kCases[] = {{320, 240}, {640, 480}, {960, 720}, {1920, 1440}, {3840, 2880}};
  int previous_width = 0;
  for (const Case& c : kCases) {
    OverlayImage image;
    DrawOverlay(status, info, c.width, c.height, image);
    EXPECT_LE(image.width, c.width) << c.width;
    EXPECT_LE(image.height, c.height) << c.width;
    EXPECT_GE(image.width, previous_width) << c.width;
    EXPECT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height);
    // Text was drawn: some pixels are the text's colour.
    EXPECT_NE(std::count(image.pixels.begin(), image.pixels.end(), 0xFFE0E0E0u), 0) << c.width;
    previous_width = image.width;
  }
  OverlayImage small, large;
  DrawOverlay(status, info, 960, 720, small);
  DrawOverlay(status, info, 3840, 2880, large);
  EXPECT_EQ(large.width % small.width, 0) << small.width << " " << large.width;
}

TEST(Overlay, WindowTitleNamesThePartTheTimeAndAPause) {
  ViewerStatus status = TrackerFixture(0);
  EXPECT_EQ(WindowTitle(status, 14, false), "Quirn - 5/14 WormPart - 0:43.2");
  EXPECT_EQ(WindowTitle(status, 14, true), "Quirn - 5/14 WormPart - 0:43.2 - paused");
  status.part_order = 0;
  status.time_ps = 0;
  EXPECT_EQ(WindowTitle(status, 14, false), "Quirn - 0:00.0");
}

TEST(Overlay, MeterFollowsStruckNotesAndFalls) {
  ViewerStatusTracker tracker;
  pc::MusicRow row;
  row.channel_count = 2;
  row.volume[0] = 64;
  row.note_started[0] = true;
  row.volume[1] = 32;  // sounding, but no note struck on this row
  tracker.OnMusicRow(row);
  ViewerStatus status;
  tracker.CopyTo(status);
  EXPECT_FLOAT_EQ(status.meter[0], 1.0f);
  EXPECT_FLOAT_EQ(status.meter[1], 0.0f);
  for (int i = 0; i < 35; ++i) tracker.OnFrameBoundary(i, true);
  tracker.CopyTo(status);
  EXPECT_NEAR(status.meter[0], 0.5f, 0.02f);
}

TEST(DisplayLayout, OpeningScaleFitsTheUsableScreen) {
  struct Case {
    int scale, usable_width, usable_height, expected;
  };
  const Case kCases[] = {
      {3, 1280, 720, 2},   // 960x720 and a title bar do not fit 720 lines
      {6, 1920, 1200, 4},  // 1920x1440 asked for: 1280x960 is the largest that fits
      {3, 1920, 1080, 3}, {2, 300, 200, 1},  // nothing fits: the smallest window
      {3, 0, 0, 3},                          // bounds unknown
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FittingScale(Aspect::kFourThree, c.scale, c.usable_width, c.usable_height),
              c.expected)
        << c.scale << " " << c.usable_width << "x" << c.usable_height;
  }
}

}  // namespace
}  // namespace host
