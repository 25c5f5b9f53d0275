// WormPart: its 1,820 frames between the opening sweep and the closing melt, what it
// leaves behind (a black page 0, the ramp rotated by the frames shown), a key ending it at
// the next poll, and the row and column arithmetic of the rising lines.
#include "parts/worm_part.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/png_writer.h"
#include "modex/mx_state.h"
#include "part_fixture.h"
#include "pc/heap.h"
#include "toolkit/fonts.h"
#include "toolkit/shadow_palette.h"
#include "toolkit/tables.h"

namespace {

using parts_testing::EventLog;
using parts_testing::PartMachine;
using pc::DemoEventKind;

constexpr int64_t kMs = 1'000'000'000;

// The palette bytes of one record of the store at the tail of the built program.
std::array<uint8_t, 768> StorePalette(int index) {
  std::ifstream file(QUIRN_BINARY, std::ios::binary);
  const auto size = static_cast<int64_t>(std::filesystem::file_size(QUIRN_BINARY));
  file.seekg(size - 1'554'432 + index * 64'768 + 64'000);
  std::array<uint8_t, 768> palette{};
  file.read(reinterpret_cast<char*>(palette.data()), palette.size());
  return palette;
}

size_t FindEvent(const EventLog& log, DemoEventKind kind, const std::string& name,
                 size_t from = 0) {
  for (size_t i = from; i < log.events.size(); ++i) {
    if (log.events[i].kind == kind && log.events[i].name == name) return i;
  }
  return log.events.size();
}

// The times of the pages shown after the opening sweep and before the closing melt.
std::vector<int64_t> FrameLoopShows(const EventLog& log) {
  const size_t sweep_end = FindEvent(log, DemoEventKind::kTransitionEnd, "TileSweepTransition");
  const size_t melt_start = FindEvent(log, DemoEventKind::kTransitionStart, "MeltTransition");
  std::vector<int64_t> times;
  for (size_t i = sweep_end; i < melt_start; ++i) {
    if (log.events[i].kind == DemoEventKind::kPageShown) times.push_back(log.events[i].time_ps);
  }
  return times;
}

bool PageIsBlack(pc::Vga& vga, int page) {
  for (int plane = 0; plane < 4; ++plane) {
    for (int offset = 0; offset < 16'000; ++offset) {
      if (vga.PlaneByte(plane, static_cast<uint16_t>(page * 16'000 + offset)) != 0) return false;
    }
  }
  return true;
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

struct KeyCase {
  const char* name;
  uint8_t ascii;
  uint8_t scan;
  bool second_code_left;
};
const KeyCase kKeyCases[] = {
    {"plain key", ' ', 0x39, false},
    {"extended key", 0, 0x48, true},
};

TEST(WormPart, AKeyEndsTheLoopAtTheNextPollAndOneCodeIsRead) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    PartMachine part;
    BlackPalette();
    const int64_t key_ps = 3'000 * kMs;
    part.machine().ScheduleKey(key_ps, c.ascii, c.scan);
    ASSERT_EQ(part.Run(WormPart), -1);

    const std::vector<int64_t> shows = FrameLoopShows(part.log());
    ASSERT_GE(shows.size(), 3u);
    EXPECT_LT(shows.size(), 1u + 1820u);
    // The poll follows each show: the last frame shown is the first one at or after the key.
    EXPECT_GE(shows.back(), key_ps);
    EXPECT_LT(shows[shows.size() - 2], key_ps);
    EXPECT_EQ(part.log().Count(DemoEventKind::kKeyRead), 1);
    EXPECT_EQ(pc::KeyPressed(), c.second_code_left);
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

// Writes the frames that cover the chosen virtual times as PNGs.
class FrameShots : public pc::MachineObserver {
 public:
  FrameShots(std::string prefix, std::vector<int64_t> times_ps)
      : prefix_(std::move(prefix)), times_ps_(std::move(times_ps)) {}
  bool WantsFrame(int64_t start_ps, int64_t end_ps) override {
    for (int64_t t : times_ps_) {
      if (t >= start_ps && t < end_ps) return true;
    }
    return false;
  }
  void OnFrame(const pc::Frame& frame) override {
    std::string error;
    const std::string path = prefix_ + std::to_string(frame.start_ps / kMs) + "ms.png";
    EXPECT_TRUE(host::WritePng(path, frame, error)) << error;
  }

 private:
  std::string prefix_;
  std::vector<int64_t> times_ps_;
};

TEST(WormPart, DISABLED_RendersFrames) {
  std::filesystem::create_directories("/tmp/parts2");
  PartMachine part(parts_testing::PartMachineOptions{pc::CostProfileId::k486, false});
  BlackPalette();
  const int64_t start_ps = part.now_ps();
  std::vector<int64_t> times;
  for (int64_t ms : {400, 1'000, 1'300, 1'600, 1'700, 2'400, 10'000, 26'700, 27'000}) {
    times.push_back(start_ps + ms * kMs);
  }
  FrameShots shots("/tmp/parts2/worm_", times);
  part.machine().AddObserver(&shots);
  part.Run(WormPart);
  part.machine().RemoveObserver(&shots);
  const std::vector<int64_t> shows = FrameLoopShows(part.log());
  std::printf("part ran %lld ms, %zu shows from %lld ms to %lld ms\n",
              static_cast<long long>((part.now_ps() - start_ps) / kMs), shows.size(),
              static_cast<long long>((shows.front() - start_ps) / kMs),
              static_cast<long long>((shows.back() - start_ps) / kMs));
}

}  // namespace
