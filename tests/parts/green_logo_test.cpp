// GreenLogoPart: the wave border's wrapped 16-bit divisor, the credits table, the
// 336-frame loop between the two sweeps and the melt, the key rule, and the hand-over:
// page 0 black and the logo's palette, the reds and the greys in the DAC.
#include "parts/green_logo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/picture_store.h"
#include "host/png_writer.h"
#include "modex/mx_state.h"
#include "part_fixture.h"
#include "pc/heap.h"
#include "toolkit/tables.h"

namespace {

using parts_testing::PartMachine;
using parts_testing::SeenEvent;
using pc::DemoEventKind;

constexpr int64_t kMs = 1'000'000'000;

// Pixels then palette of one record of the built program's picture store.
std::vector<uint8_t> StoreRecord(int index) {
  const auto record = driver::ReadRecordFile(QUIRN_BINARY, index);
  EXPECT_TRUE(record.has_value()) << index;
  std::vector<uint8_t> bytes(driver::kPictureRecordBytes, 0);
  if (record) {
    std::copy(record->pixels.begin(), record->pixels.end(), bytes.begin());
    std::copy(record->palette.begin(), record->palette.end(),
              bytes.begin() + driver::kPicturePixelBytes);
  }
  return bytes;
}

// The page shows of the frame loop: those after the second sweep, before the melt.
std::vector<SeenEvent> LoopShows(const std::vector<SeenEvent>& events) {
  std::vector<SeenEvent> shows;
  int sweeps_ended = 0;
  for (const SeenEvent& event : events) {
    if (event.kind == DemoEventKind::kTransitionEnd) ++sweeps_ended;
    if (event.kind == DemoEventKind::kTransitionStart && event.name == "MeltTransition") break;
    if (sweeps_ended == 2 && event.kind == DemoEventKind::kPageShown) shows.push_back(event);
  }
  return shows;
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

  std::vector<std::string> transitions;
  int shows_outside_melt = 0;
  bool in_melt = false;
  for (const SeenEvent& event : m.log().events) {
    if (event.kind == DemoEventKind::kTransitionStart) {
      transitions.push_back(event.name);
      in_melt = event.name == "MeltTransition";
    }
    if (event.kind == DemoEventKind::kTransitionEnd) in_melt = false;
    if (event.kind == DemoEventKind::kPageShown && !in_melt) ++shows_outside_melt;
  }
  EXPECT_EQ(transitions, (std::vector<std::string>{"TileSweepTransition", "TileSweepTransition",
                                                   "MeltTransition"}));
  // The opening show, two per sweep, 336 frames.
  EXPECT_EQ(shows_outside_melt, 1 + 4 + 336);
  EXPECT_EQ(LoopShows(m.log().events).size(), 336u);
  EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(m.log().Count(DemoEventKind::kModuleStart), 1);

  EXPECT_EQ(g_mx.ShownPage, 0);
  for (int plane = 0; plane < 4; ++plane) {
    for (uint16_t a = 0; a < 16000; ++a) ASSERT_EQ(m.machine().vga().PlaneByte(plane, a), 0);
  }
  const std::vector<uint8_t> logo = StoreRecord(15);
  for (int c = 0; c < 256; ++c) {
    const pc::DacColor colour = m.machine().vga().Dac(c);
    int r = ShadowPalette[3 * c], g = ShadowPalette[3 * c + 1], b = ShadowPalette[3 * c + 2];
    if (c == 100) r = 27, g = 0, b = 0;
    if (c == 101) r = 45, g = 0, b = 0;
    if (c >= 240 && c <= 245) r = g = b = FontShadePalette[3 * c];
    EXPECT_EQ(colour.r, r) << c;
    EXPECT_EQ(colour.g, g) << c;
    EXPECT_EQ(colour.b, b) << c;
  }
  for (int i = 0; i < 3 * 60; ++i) EXPECT_EQ(ShadowPalette[i], logo[64000 + i]) << i;
  EXPECT_EQ(m.machine().vga().Dac(245).r, 0);
  EXPECT_EQ(m.machine().vga().Dac(241).r, 50);
}

// A key ends the loop after the frame in progress; one code is read and the second code
// of an extended key stays for the driver.
TEST(GreenLogoPart, KeyEndsTheLoopAfterTheFrameInProgress) {
  struct Case {
    uint8_t ascii;
    bool second_code_left;
  };
  const Case kCases[] = {{'x', false}, {0, true}};
  for (const Case& c : kCases) {
    PartMachine m;
    const int64_t key_ps = m.now_ps() + 3000 * kMs;
    m.machine().ScheduleKey(key_ps, c.ascii, 0x2D);
    m.Run(GreenLogoPart);
    const std::vector<SeenEvent> shows = LoopShows(m.log().events);
    ASSERT_GE(shows.size(), 2u);
    EXPECT_LT(shows.size(), 336u);
    // Drawing costs nothing here: the poll after the show at or after the key sees it.
    EXPECT_GE(shows.back().time_ps, key_ps);
    EXPECT_LT(shows[shows.size() - 2].time_ps, key_ps);
    EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 1);
    EXPECT_EQ(pc::KeyPressed(), c.second_code_left);
  }
}

class Snapshots : public pc::MachineObserver {
 public:
  Snapshots(std::vector<int64_t> times, std::filesystem::path stem)
      : times_(std::move(times)), stem_(std::move(stem)) {}
  bool WantsFrame(int64_t, int64_t end_ps) override {
    return next_ < times_.size() && end_ps >= times_[next_];
  }
  void OnFrame(const pc::Frame& frame) override {
    std::string error;
    EXPECT_TRUE(host::WritePng(stem_.string() + std::to_string(next_) + ".png", frame, error));
    while (next_ < times_.size() && frame.end_ps >= times_[next_]) ++next_;
  }

 private:
  std::vector<int64_t> times_;
  size_t next_ = 0;
  std::filesystem::path stem_;
};

// On the 486 profile, with the time each loop frame took between its page shows.
TEST(GreenLogoPart, DISABLED_Snapshots) {
  PartMachine m({.profile = pc::CostProfileId::k486});
  std::filesystem::create_directories("/tmp/parts1");
  const int64_t t = m.now_ps();
  // The sweeps take about 1.3 s; the loop runs about 4.8 s; the melt follows.
  Snapshots snapshots({t + 300 * kMs, t + 1000 * kMs, t + 2000 * kMs, t + 3500 * kMs,
                       t + 5500 * kMs, t + 6300 * kMs, t + 6600 * kMs},
                      "/tmp/parts1/green_");
  m.machine().AddObserver(&snapshots);
  m.Run(GreenLogoPart);
  m.machine().RemoveObserver(&snapshots);
  const std::vector<SeenEvent> shows = LoopShows(m.log().events);
  ASSERT_EQ(shows.size(), 336u);
  int64_t longest_ps = 0;
  for (size_t i = 1; i < shows.size(); ++i) {
    longest_ps = std::max(longest_ps, shows[i].time_ps - shows[i - 1].time_ps);
  }
  std::printf(
      "green loop: %.3f s from its first to its 336th frame, longest frame %.3f ms, part %.3f s\n",
      (shows.back().time_ps - shows.front().time_ps) / 1e12, longest_ps / 1e9,
      (m.now_ps() - t) / 1e12);
}

}  // namespace
