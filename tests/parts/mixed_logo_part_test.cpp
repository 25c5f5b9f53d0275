// MixedLogoPart: 77 pages shown (75 frames), the third module asked for, the frame on the
// screen copied to page 2, the logo palette in place, one layer at most lit, a key ending
// it at the next poll, and the swing, scale and flash arithmetic.
#include "parts/mixed_logo_part.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/png_writer.h"
#include "modex/mx_state.h"
#include "part_fixture.h"
#include "pc/heap.h"
#include "toolkit/shadow_palette.h"
#include "toolkit/tables.h"

namespace {

using parts_testing::PartMachine;
using pc::DemoEventKind;

constexpr int64_t kMs = 1'000'000'000;

std::array<uint8_t, 768> StorePalette(int index) {
  std::ifstream file(QUIRN_BINARY, std::ios::binary);
  const auto size = static_cast<int64_t>(std::filesystem::file_size(QUIRN_BINARY));
  file.seekg(size - 1'554'432 + index * 64'768 + 64'000);
  std::array<uint8_t, 768> palette{};
  file.read(reinterpret_cast<char*>(palette.data()), palette.size());
  return palette;
}

std::vector<int64_t> ShowTimes(const parts_testing::EventLog& log) {
  std::vector<int64_t> times;
  for (const auto& event : log.events) {
    if (event.kind == DemoEventKind::kPageShown) times.push_back(event.time_ps);
  }
  return times;
}

bool IsPurple(const pc::DacColor& c) {
  return c.r == 30 && c.g == 0 && c.b == 15;
}
bool IsBlack(const pc::DacColor& c) {
  return c.r == 0 && c.g == 0 && c.b == 0;
}

TEST(MixedLogoPart, ShowsSeventySevenPagesAndLeavesTheShownFrameInPageTwo) {
  PartMachine part;
  const size_t heap_before = part.machine().heap().bytes_in_use();
  ASSERT_EQ(part.Run(MixedLogoPart), -1);

  // One show before the copies, one to start, then 75 frames.
  EXPECT_EQ(ShowTimes(part.log()).size(), 77u);
  EXPECT_EQ(part.log().Count(DemoEventKind::kKeyRead), 0);
  ASSERT_EQ(part.log().Count(DemoEventKind::kModuleStart), 1);
  for (const auto& event : part.log().events) {
    if (event.kind == DemoEventKind::kModuleStart) {
      EXPECT_EQ(event.name, "quirn03.dat");
    }
  }
  EXPECT_EQ(part.machine().heap().bytes_in_use(), heap_before);

  // 75 frames end with the frame drawn into page 1 unshown; page 0 is on the screen.
  EXPECT_EQ(g_mx.ShownPage, 0);
  pc::Vga& vga = part.machine().vga();
  int differing = 0;
  int lit = 0;
  for (int plane = 0; plane < 4; ++plane) {
    for (uint16_t offset = 0; offset < 16'000; ++offset) {
      const uint8_t shown = vga.PlaneByte(plane, offset);
      differing += shown != vga.PlaneByte(plane, static_cast<uint16_t>(32'000 + offset));
      lit += shown != 0;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(lit, 0);

  const std::array<uint8_t, 768> logo = StorePalette(8);
  for (int entry = 0; entry <= 34; ++entry) {
    SCOPED_TRACE(entry);
    const pc::DacColor dac = vga.Dac(entry);
    EXPECT_EQ(dac.r, logo[3 * entry]);
    EXPECT_EQ(dac.g, logo[3 * entry + 1]);
    EXPECT_EQ(dac.b, logo[3 * entry + 2]);
    for (int component = 0; component < 3; ++component) {
      EXPECT_EQ(ShadowPalette[3 * entry + component], logo[3 * entry + component]);
    }
  }
  // Colours 101..115 are all black, or exactly one layer's eight masks are purple.
  int purple = 0;
  for (int entry = 101; entry <= 115; ++entry) {
    const pc::DacColor dac = vga.Dac(entry);
    EXPECT_TRUE(IsPurple(dac) || IsBlack(dac)) << entry;
    purple += IsPurple(dac);
  }
  if (purple != 0) {
    bool one_layer = false;
    for (const auto& masks : LayerMaskTable) {
      bool all = true;
      for (uint8_t mask : masks) all = all && IsPurple(vga.Dac(100 + mask));
      one_layer = one_layer || (all && purple == 8);
    }
    EXPECT_TRUE(one_layer);
  }
}

TEST(MixedLogoPart, AKeyEndsTheLoopAtTheNextPollAndOneCodeIsRead) {
  struct Case {
    const char* name;
    uint8_t ascii;
    uint8_t scan;
    bool second_code_left;
  };
  const Case kCases[] = {{"plain key", 'q', 0x10, false}, {"extended key", 0, 0x50, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartMachine part;
    const int64_t key_ps = part.now_ps() + 300 * kMs;
    part.machine().ScheduleKey(key_ps, c.ascii, c.scan);
    ASSERT_EQ(part.Run(MixedLogoPart), -1);
    const std::vector<int64_t> shows = ShowTimes(part.log());
    ASSERT_GE(shows.size(), 4u);
    EXPECT_LT(shows.size(), 77u);
    // The poll closes each frame: the last frame shown is the one in which the key arrived.
    EXPECT_LT(shows[shows.size() - 2], key_ps);
    EXPECT_EQ(part.log().Count(DemoEventKind::kKeyRead), 1);
    EXPECT_EQ(pc::KeyPressed(), c.second_code_left);
  }
}

TEST(MixedLogoPart, ColumnsSwingWithinTheClearedPartOfTheBitmap) {
  struct Case {
    int16_t a1, a2;
    int32_t Z;
    int16_t top, left;
  };
  const Case kCases[] = {
      {90, 360, 60'000, 32, 36},    // z = 20: the widest swing, +16
      {270, 180, 60'000, 0, 4},     // and -16
      {1, 1, 150'000, 16, 26},      // 17,452 div 150,000 = 0; 999,848 div 150,000 = 6
      {181, 181, 120'000, 16, 12},  // -17,452 and -999,848 truncate towards zero
      {300, 240, 60'000, 2, 12},    // -866,025 div 60,000 = -14; -500,000 div 60,000 = -8
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.a1 << " " << c.a2 << " " << c.Z);
    const MixedLogoOffset offset = MixedLogoColumnOffset(c.a1, c.a2, c.Z);
    EXPECT_EQ(offset.top, c.top);
    EXPECT_EQ(offset.left, c.left);
  }
  // Every angle at the widest swing stays in rows 0..32 and columns 4..36, so the 49 rows
  // and the two-pixel columns up to 258 + 36 stay inside rows 0..80 and columns 4..294.
  for (int16_t a = 1; a <= 360; ++a) {
    const MixedLogoOffset offset = MixedLogoColumnOffset(a, a, 60'000);
    EXPECT_GE(offset.top, 0);
    EXPECT_LE(offset.top, 32);
    EXPECT_GE(offset.left, 4);
    EXPECT_LE(offset.left, 36);
  }
  EXPECT_EQ(MixedLogoScale(20.0), 60'000);
  EXPECT_EQ(MixedLogoScale(40.0), 120'000);
  EXPECT_EQ(MixedLogoScale(50.0), 150'000);
  EXPECT_EQ(MixedLogoScale(0.0005), 2);  // 1.5 goes to the even neighbour
}

TEST(MixedLogoPart, TheFlashCounterLightsAtOneAndDarkensFromFiftyOne) {
  struct Case {
    uint8_t fc;
    FlashAction action;
  };
  const Case kCases[] = {
      {0, FlashAction::kNone},  {1, FlashAction::kLight},   {2, FlashAction::kNone},
      {50, FlashAction::kNone}, {51, FlashAction::kDarken}, {255, FlashAction::kDarken},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.fc));
    EXPECT_EQ(MixedLogoFlashAction(c.fc), c.action);
  }
}

TEST(MixedLogoPart, TwoSuccessiveFlashesNeverLightTheSameLayer) {
  PartMachine part;
  pc::Randomize();
  std::set<int> seen;
  uint8_t layer = ChooseFlashLayer(0);
  for (int i = 0; i < 400; ++i) {
    const uint8_t next = ChooseFlashLayer(layer);
    ASSERT_NE(next, layer);
    ASSERT_GE(next, 1);
    ASSERT_LE(next, 4);
    seen.insert(next);
    layer = next;
  }
  EXPECT_EQ(seen.size(), 4u);
}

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
    EXPECT_TRUE(
        host::WritePng(prefix_ + std::to_string(frame.start_ps / kMs) + "ms.png", frame, error))
        << error;
  }

 private:
  std::string prefix_;
  std::vector<int64_t> times_ps_;
};

TEST(MixedLogoPart, DISABLED_RendersFrames) {
  std::filesystem::create_directories("/tmp/parts2");
  PartMachine part(parts_testing::PartMachineOptions{pc::CostProfileId::k486, true});
  const int64_t start_ps = part.now_ps();
  std::vector<int64_t> times;
  for (int64_t ms : {400, 700, 1'000, 1'300, 1'600, 1'900, 2'200})
    times.push_back(start_ps + ms * kMs);
  FrameShots shots("/tmp/parts2/mixed_", times);
  part.machine().AddObserver(&shots);
  part.Run(MixedLogoPart);
  part.machine().RemoveObserver(&shots);
  std::printf("part ran %lld ms\n", static_cast<long long>((part.now_ps() - start_ps) / kMs));
}

}  // namespace
