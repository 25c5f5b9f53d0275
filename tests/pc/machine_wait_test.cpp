// The machine's wait on input status 1 against the poll loop it stands for: on every
// profile, in every kind of frame, with timer interrupts whose handlers make their own
// accesses (a status read among them), the wait returns the same status at the same time
// after the same number of bus accesses, with the handlers entered at the same times and,
// when traced, the same port accesses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/access.h"
#include "pc/machine.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "vga_test_support.h"

namespace pc {
namespace {

using namespace vga_test;

// kNoHorizontalBlank displays every character of a line (CR01 + 1 = CR00 + 5): the display
// end of a line is the start of the next, a status boundary where nothing changes.
// kShortHorizontalBlank blanks one character (318 ns), less than two reads on a 486.
enum class Screen {
  kMode3,
  kMode13h,
  kModeX320x240,
  kModeX360x480,
  kNoHorizontalBlank,
  kShortHorizontalBlank,
  kMonoPorts
};

struct WaitCase {
  const char* name;
  CostProfileId profile;
  Screen screen;
  uint16_t pit_divisor;  // 0: no timer interrupts
  bool handler_reads_status;
  bool traced;
};

// What one run of the scenario leaves: every wait's status and end time, the handler entry
// times, the bus count, the clock and the trace.
struct Outcome {
  std::vector<uint8_t> statuses;
  std::vector<int64_t> wait_end_ps;
  std::vector<int64_t> handler_ps;
  uint64_t accesses = 0;
  int64_t end_ps = 0;
  std::vector<PortAccess> trace;
};

Outcome* g_outcome = nullptr;
bool g_handler_reads_status = false;

void TimerHandler() {
  g_outcome->handler_ps.push_back(CurrentMachine()->now_ps());
  Out8(0x80, 0);  // some ISA work, as a music player's tick does
  if (g_handler_reads_status) In8(0x3DA);
  Out8(Pic::kPortCommand, Pic::kEndOfInterrupt);
}

uint8_t PollLoop(uint8_t mask, uint8_t value) {
  uint8_t status = 0;
  do {
    status = In8(0x3DA);
  } while ((status & mask) != value);
  return status;
}

Outcome RunScenario(const WaitCase& test, bool use_wait) {
  MachineConfig config;
  config.profile = test.profile;
  Machine machine(config);
  ScopedCurrentMachine current(machine);
  Outcome outcome;
  g_outcome = &outcome;
  g_handler_reads_status = test.handler_reads_status;
  switch (test.screen) {
    case Screen::kMode3:
      ProgramStandardMode(kMode3);
      break;
    case Screen::kMode13h:
      ProgramStandardMode(kMode13h);
      break;
    case Screen::kModeX320x240:
      ProgramModeX(ModeX::k320x240);
      break;
    case Screen::kModeX360x480:
      ProgramModeX(ModeX::k360x480);
      break;
    case Screen::kNoHorizontalBlank:
      ProgramStandardMode(kMode13h);
      UnprotectCrtc();
      Crtc(0x01, 0x63);
      break;
    case Screen::kShortHorizontalBlank:
      ProgramStandardMode(kMode13h);
      UnprotectCrtc();
      Crtc(0x01, 0x62);
      break;
    case Screen::kMonoPorts:
      ProgramStandardMode(kMode13h);
      Out8(0x3C2, 0x62);  // misc bit 0 clear: 3DAh answers FFh
      break;
  }
  if (test.pit_divisor != 0) {
    machine.SetIntVec(8, TimerHandler);
    Out8(Pit::kPortControl, 0x36);
    Out8(Pit::kPortCounter0, static_cast<uint8_t>(test.pit_divisor));
    Out8(Pit::kPortCounter0, static_cast<uint8_t>(test.pit_divisor >> 8));
  }
  if (test.traced) machine.SetPortTrace(&outcome.trace);
  auto wait = [&](uint8_t mask, uint8_t value) {
    const uint8_t status = use_wait ? machine.WaitInputStatus(mask, value) : PollLoop(mask, value);
    outcome.statuses.push_back(status);
    outcome.wait_end_ps.push_back(machine.now_ps());
  };
  if (test.screen == Screen::kMonoPorts) {
    for (int i = 0; i < 20; ++i) wait(0x08, 0x08);
  } else {
    for (int frame = 0; frame < 6; ++frame) {
      // The page flip's pair of waits, from different points of the frame.
      machine.Compute(CpuWork::kPixelCall, 1000u * static_cast<uint32_t>(frame * frame));
      wait(0x08, 0x00);
      wait(0x08, 0x08);
      // Waits on the display-enable bit, alone and with the retrace bit, and an already
      // satisfied wait right after a status read.
      wait(0x01, 0x01);
      wait(0x01, 0x00);
      wait(0x08, 0x08);
      wait(0x09, 0x01);
      wait(0x09, 0x00);
      for (int line = 0; line < 5; ++line) {
        wait(0x01, 0x01);
        wait(0x01, 0x00);
      }
      In8(0x3C4);  // another access between waits
      wait(0x09, 0x09);
    }
  }
  outcome.accesses = machine.bus_access_count();
  outcome.end_ps = machine.now_ps();
  machine.SetPortTrace(nullptr);
  g_outcome = nullptr;
  return outcome;
}

class MachineWaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(MachineWaitTest, TheWaitIsThePollLoop) {
  const Outcome loop = RunScenario(GetParam(), false);
  const Outcome wait = RunScenario(GetParam(), true);
  EXPECT_EQ(wait.statuses, loop.statuses);
  EXPECT_EQ(wait.wait_end_ps, loop.wait_end_ps);
  EXPECT_EQ(wait.handler_ps, loop.handler_ps);
  EXPECT_EQ(wait.accesses, loop.accesses);
  EXPECT_EQ(wait.end_ps, loop.end_ps);
  ASSERT_EQ(wait.trace.size(), loop.trace.size());
  for (size_t i = 0; i < loop.trace.size(); ++i) {
    EXPECT_EQ(wait.trace[i].port, loop.trace[i].port) << i;
    EXPECT_EQ(wait.trace[i].value, loop.trace[i].value) << i;
    EXPECT_EQ(wait.trace[i].is_write, loop.trace[i].is_write) << i;
    EXPECT_EQ(wait.trace[i].time_ps, loop.trace[i].time_ps) << i;
  }
  if (GetParam().pit_divisor != 0) {
    EXPECT_FALSE(loop.handler_ps.empty());
  }
}

// Divisor 1193 is a 1 kHz tick; 60 is one every 50 us, a few scan lines apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, MachineWaitTest,
    ::testing::Values(
        WaitCase{"ModeX486", CostProfileId::k486, Screen::kModeX320x240, 0, false, false},
        WaitCase{"ModeX486Timer", CostProfileId::k486, Screen::kModeX320x240, 1193, false, false},
        WaitCase{"ModeX486FastTimerStatusRead", CostProfileId::k486, Screen::kModeX320x240, 60,
                 true, false},
        WaitCase{"ModeX480IsaTimer", CostProfileId::kIsa, Screen::kModeX360x480, 1193, true, false},
        WaitCase{"Mode13hInstantTimer", CostProfileId::kInstant, Screen::kMode13h, 1193, false,
                 false},
        WaitCase{"Mode3Instant", CostProfileId::kInstant, Screen::kMode3, 0, false, false},
        WaitCase{"Mode3IsaTimer", CostProfileId::kIsa, Screen::kMode3, 600, true, false},
        WaitCase{"ModeX486TimerTraced", CostProfileId::k486, Screen::kModeX320x240, 1193, true,
                 true},
        WaitCase{"NoHorizontalBlank486Timer", CostProfileId::k486, Screen::kNoHorizontalBlank, 1193,
                 false, false},
        WaitCase{"ShortHorizontalBlank486Timer", CostProfileId::k486, Screen::kShortHorizontalBlank,
                 1193, false, false},
        WaitCase{"MonoPorts486", CostProfileId::k486, Screen::kMonoPorts, 0, false, false}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pc
