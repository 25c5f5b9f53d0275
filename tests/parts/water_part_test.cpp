// WaterPart: its 2,449 shows, what it leaves behind (the picture's colours and the two
// ramps in the DAC, the shadow palette untouched, a black page 2), the last drawn line and
// its reflection, a key ending it at the next poll, the wave rows, the fold clock and the
// text table.
#include "parts/water_part.h"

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
#include "toolkit/shadow_palette.h"

namespace {

using parts_testing::EventLog;
using parts_testing::PartMachine;
using pc::DemoEventKind;

constexpr int64_t kMs = 1'000'000'000;
constexpr int kPageBytes = 16'000;  // per plane, 320 x 200 / 4

std::array<uint8_t, 768> StorePalette(int index) {
  std::ifstream file(QUIRN_BINARY, std::ios::binary);
  const auto size = static_cast<int64_t>(std::filesystem::file_size(QUIRN_BINARY));
  file.seekg(size - 1'554'432 + index * 64'768 + 64'000);
  std::array<uint8_t, 768> palette{};
  file.read(reinterpret_cast<char*>(palette.data()), palette.size());
  return palette;
}

uint8_t PagePixel(pc::Vga& vga, int page, int x, int y) {
  return vga.PlaneByte(x % 4, static_cast<uint16_t>(page * kPageBytes + y * 80 + x / 4));
}

bool PageIsBlack(pc::Vga& vga, int page) {
  for (int plane = 0; plane < 4; ++plane) {
    for (int offset = 0; offset < kPageBytes; ++offset) {
      if (vga.PlaneByte(plane, static_cast<uint16_t>(page * kPageBytes + offset)) != 0) {
        return false;
      }
    }
  }
  return true;
}

std::vector<int64_t> ShowTimes(const EventLog& log) {
  std::vector<int64_t> times;
  for (const auto& event : log.events) {
    if (event.kind == DemoEventKind::kPageShown) times.push_back(event.time_ps);
  }
  return times;
}

void ExpectDac(pc::Vga& vga, int index, int r, int g, int b) {
  SCOPED_TRACE(index);
  const pc::DacColor dac = vga.Dac(index);
  EXPECT_EQ(dac.r, r);
  EXPECT_EQ(dac.g, g);
  EXPECT_EQ(dac.b, b);
}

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
  const std::array<uint8_t, 768> picture = StorePalette(21);
  for (int i = 0; i <= 100; ++i) {
    ExpectDac(vga, i, picture[3 * i], picture[3 * i + 1], picture[3 * i + 2]);
  }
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

struct KeyCase {
  const char* name;
  uint8_t ascii;
  uint8_t scan;
  bool second_code_left;
};
const KeyCase kKeyCases[] = {
    {"plain key", 'w', 0x11, false},
    {"extended key", 0, 0x4D, true},
};

TEST(WaterPart, AKeyEndsTheLoopAtTheNextPollAndOneCodeIsRead) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    PartMachine part;
    const int64_t key_ps = part.now_ps() + 5'000 * kMs + 7 * kMs;
    part.machine().ScheduleKey(key_ps, c.ascii, c.scan);
    ASSERT_EQ(part.Run(WaterPart), -1);

    const std::vector<int64_t> shows = ShowTimes(part.log());
    ASSERT_GE(shows.size(), 3u);
    EXPECT_LT(shows.size(), 1u + 17u * 144u);
    EXPECT_GE(shows.back(), key_ps);
    EXPECT_LT(shows[shows.size() - 2], key_ps);
    EXPECT_EQ(part.log().Count(DemoEventKind::kKeyRead), 1);
    EXPECT_EQ(pc::KeyPressed(), c.second_code_left);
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

// Writes the frames that cover the chosen virtual times as PNGs.
class FrameShots : public pc::MachineObserver {
 public:
  FrameShots(std::string prefix, std::vector<int64_t> times_ps, int64_t origin_ps)
      : prefix_(std::move(prefix)), times_ps_(std::move(times_ps)), origin_ps_(origin_ps) {}
  bool WantsFrame(int64_t start_ps, int64_t end_ps) override {
    for (int64_t t : times_ps_) {
      if (t >= start_ps && t < end_ps) return true;
    }
    return false;
  }
  void OnFrame(const pc::Frame& frame) override {
    std::string error;
    const std::string path =
        prefix_ + std::to_string((frame.start_ps - origin_ps_) / kMs) + "ms.png";
    EXPECT_TRUE(host::WritePng(path, frame, error)) << error;
  }

 private:
  std::string prefix_;
  std::vector<int64_t> times_ps_;
  int64_t origin_ps_;
};

TEST(WaterPart, DISABLED_RendersFrames) {
  std::filesystem::create_directories("/tmp/parts5");
  PartMachine part(parts_testing::PartMachineOptions{pc::CostProfileId::k486, false});
  const int64_t start_ps = part.now_ps();
  std::vector<int64_t> times;
  for (int64_t ms : {100, 200, 500, 1'000, 2'000, 3'000, 4'000}) {
    times.push_back(start_ps + ms * kMs);
  }
  FrameShots shots("/tmp/parts5/water_", times, start_ps);
  part.machine().AddObserver(&shots);
  part.Run(WaterPart);
  part.machine().RemoveObserver(&shots);
  const std::vector<int64_t> shows = ShowTimes(part.log());
  std::printf("part ran %lld ms, %zu shows from %lld ms to %lld ms\n",
              static_cast<long long>((part.now_ps() - start_ps) / kMs), shows.size(),
              static_cast<long long>((shows.front() - start_ps) / kMs),
              static_cast<long long>((shows.back() - start_ps) / kMs));
}

}  // namespace
