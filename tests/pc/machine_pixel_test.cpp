// The machine's pixel bus calls against the three accesses they stand for: on every
// profile, drawing and reading back across rendered frames (so the beam catches up in the
// middle of them) with timer interrupts coming due between and inside them, the frames,
// the values read, the handler times, the clock, the bus count and the trace are the same.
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

struct PixelCase {
  const char* name;
  CostProfileId profile;
  uint16_t pit_divisor;  // 0: no timer interrupts
  bool traced;
};

struct Outcome {
  std::vector<uint8_t> reads;
  std::vector<int64_t> handler_ps;
  std::vector<Frame> frames;
  uint64_t accesses = 0;
  int64_t end_ps = 0;
  std::vector<PortAccess> trace;
};

Outcome* g_outcome = nullptr;

void TimerHandler() {
  g_outcome->handler_ps.push_back(CurrentMachine()->now_ps());
  Out8(0x80, 0);
  Out8(Pic::kPortCommand, Pic::kEndOfInterrupt);
}

Outcome RunScenario(const PixelCase& test, bool fused) {
  MachineConfig config;
  config.profile = test.profile;
  Machine machine(config);
  ScopedCurrentMachine current(machine);
  FrameCollector frames;
  machine.AddObserver(&frames);
  Outcome outcome;
  g_outcome = &outcome;
  ProgramModeX(ModeX::k320x240);
  for (int i = 0; i < 256; ++i) {
    SetDac(static_cast<uint8_t>(i), static_cast<uint8_t>(i & 63), static_cast<uint8_t>(i >> 2),
           static_cast<uint8_t>(63 - (i & 63)));
  }
  if (test.pit_divisor != 0) {
    machine.SetIntVec(8, TimerHandler);
    Out8(Pit::kPortControl, 0x36);
    Out8(Pit::kPortCounter0, static_cast<uint8_t>(test.pit_divisor));
    Out8(Pit::kPortCounter0, static_cast<uint8_t>(test.pit_divisor >> 8));
  }
  RunToNextFrame(machine);
  if (test.traced) machine.SetPortTrace(&outcome.trace);
  constexpr uint16_t kBytesPerLine = 80;
  for (int n = 0; n < 30000; ++n) {
    // A walk over the screen that comes back over pixels already drawn.
    const uint16_t x = static_cast<uint16_t>((n * 7) % 320);
    const uint16_t y = static_cast<uint16_t>((n / 3) % 240);
    const uint16_t offset = static_cast<uint16_t>(y * kBytesPerLine + (x >> 2));
    const uint16_t map_mask = static_cast<uint16_t>((1 << (x & 3)) << 8 | 0x02);
    const uint16_t read_map = static_cast<uint16_t>((x & 3) << 8 | 0x04);
    if (n % 3 == 2) {
      outcome.reads.push_back(
          fused ? machine.ComputeOut16Read8(CpuWork::kPixelCall, 0x3CE, read_map,
                                            Linear(kVideoSegment, offset))
                : (machine.Compute(CpuWork::kPixelCall), machine.Out16(0x3CE, read_map),
                   machine.ReadMemory8(Linear(kVideoSegment, offset))));
      continue;
    }
    const uint8_t color = static_cast<uint8_t>(n * 13);
    if (fused) {
      machine.ComputeOut16Write8(CpuWork::kPixelCall, 0x3C4, map_mask,
                                 Linear(kVideoSegment, offset), color);
    } else {
      machine.Compute(CpuWork::kPixelCall);
      machine.Out16(0x3C4, map_mask);
      machine.WriteMemory8(Linear(kVideoSegment, offset), color);
    }
  }
  machine.SetPortTrace(nullptr);
  RunToNextFrame(machine);
  outcome.accesses = machine.bus_access_count();
  outcome.end_ps = machine.now_ps();
  outcome.frames = frames.frames;
  machine.RemoveObserver(&frames);
  g_outcome = nullptr;
  return outcome;
}

class MachinePixelTest : public ::testing::TestWithParam<PixelCase> {};

TEST_P(MachinePixelTest, ThePixelCallsAreTheirThreeAccesses) {
  const Outcome plain = RunScenario(GetParam(), false);
  const Outcome fused = RunScenario(GetParam(), true);
  EXPECT_EQ(fused.reads, plain.reads);
  EXPECT_EQ(fused.handler_ps, plain.handler_ps);
  EXPECT_EQ(fused.accesses, plain.accesses);
  EXPECT_EQ(fused.end_ps, plain.end_ps);
  ASSERT_EQ(fused.frames.size(), plain.frames.size());
  ASSERT_GE(plain.frames.size(), 2u);
  for (size_t i = 0; i < plain.frames.size(); ++i) {
    EXPECT_EQ(fused.frames[i].start_ps, plain.frames[i].start_ps) << "frame " << i;
    EXPECT_TRUE(fused.frames[i].pixels == plain.frames[i].pixels) << "frame " << i;
  }
  ASSERT_EQ(fused.trace.size(), plain.trace.size());
  for (size_t i = 0; i < plain.trace.size(); ++i) {
    EXPECT_EQ(fused.trace[i].port, plain.trace[i].port) << i;
    EXPECT_EQ(fused.trace[i].value, plain.trace[i].value) << i;
    EXPECT_EQ(fused.trace[i].time_ps, plain.trace[i].time_ps) << i;
  }
  if (GetParam().pit_divisor != 0) {
    EXPECT_FALSE(plain.handler_ps.empty());
  }
}

// Runs of byte writes (bitmap rows) against one VideoWrite8 per value written: planar
// writes of every kind (the plain store, and a bit mask that takes the pipeline), chain-4,
// runs that wrap at 64 KB, transparent and opaque.
Outcome RunWrites(const PixelCase& test, bool as_runs) {
  MachineConfig config;
  config.profile = test.profile;
  Machine machine(config);
  ScopedCurrentMachine current(machine);
  FrameCollector frames;
  machine.AddObserver(&frames);
  Outcome outcome;
  g_outcome = &outcome;
  ProgramModeX(ModeX::k320x240);
  if (test.pit_divisor != 0) {
    machine.SetIntVec(8, TimerHandler);
    Out8(Pit::kPortControl, 0x36);
    Out8(Pit::kPortCounter0, static_cast<uint8_t>(test.pit_divisor));
    Out8(Pit::kPortCounter0, static_cast<uint8_t>(test.pit_divisor >> 8));
  }
  RunToNextFrame(machine);
  if (test.traced) machine.SetPortTrace(&outcome.trace);
  std::vector<uint8_t> values(300);
  for (int n = 0; n < 900; ++n) {
    if (n == 300) Gc(0x08, 0x5A);  // a bit mask: the write pipeline
    if (n == 450) {
      Gc(0x08, 0xFF);
      Seq(0x04, 0x0E);  // chain-4
    }
    if (n == 600) Seq(0x04, 0x06);
    Seq(0x02, static_cast<uint8_t>(1 << (n & 3)));
    const uint32_t length = static_cast<uint32_t>(1 + (n * 37) % values.size());
    for (uint32_t i = 0; i < length; ++i) {
      values[i] = static_cast<uint8_t>((i * 7 + n) % 5 == 0 ? 0 : i + n);
    }
    const uint16_t offset =
        n % 50 == 7 ? static_cast<uint16_t>(0xFFF0) : static_cast<uint16_t>((n * 613) % 19200);
    const bool transparent = n % 4 != 3;
    if (as_runs) {
      VideoWriteRun(offset, values.data(), length, transparent);
    } else {
      for (uint32_t i = 0; i < length; ++i) {
        if (!transparent || values[i] != 0) {
          VideoWrite8(static_cast<uint16_t>(offset + i), values[i]);
        }
      }
    }
  }
  machine.SetPortTrace(nullptr);
  RunToNextFrame(machine);
  for (int plane = 0; plane < 4; ++plane) {
    for (uint32_t address = 0; address < 0x10000; address += 97) {
      outcome.reads.push_back(machine.vga().PlaneByte(plane, static_cast<uint16_t>(address)));
    }
  }
  outcome.accesses = machine.bus_access_count();
  outcome.end_ps = machine.now_ps();
  outcome.frames = frames.frames;
  machine.RemoveObserver(&frames);
  g_outcome = nullptr;
  return outcome;
}

TEST_P(MachinePixelTest, AWriteRunIsItsByteWrites) {
  const Outcome plain = RunWrites(GetParam(), false);
  const Outcome runs = RunWrites(GetParam(), true);
  EXPECT_EQ(runs.reads, plain.reads);
  EXPECT_EQ(runs.handler_ps, plain.handler_ps);
  EXPECT_EQ(runs.accesses, plain.accesses);
  EXPECT_EQ(runs.end_ps, plain.end_ps);
  ASSERT_EQ(runs.frames.size(), plain.frames.size());
  ASSERT_GE(plain.frames.size(), 2u);
  for (size_t i = 0; i < plain.frames.size(); ++i) {
    EXPECT_TRUE(runs.frames[i].pixels == plain.frames[i].pixels) << "frame " << i;
  }
  ASSERT_EQ(runs.trace.size(), plain.trace.size());
  for (size_t i = 0; i < plain.trace.size(); ++i) {
    EXPECT_EQ(runs.trace[i].time_ps, plain.trace[i].time_ps) << i;
  }
}

// Divisor 1193 is a 1 kHz tick; 60 is one every 50 us, every few pixels.
INSTANTIATE_TEST_SUITE_P(
    Cases, MachinePixelTest,
    ::testing::Values(PixelCase{"Cpu486", CostProfileId::k486, 0, false},
                      PixelCase{"Cpu486Timer", CostProfileId::k486, 1193, false},
                      PixelCase{"Cpu486FastTimer", CostProfileId::k486, 60, false},
                      PixelCase{"IsaFastTimerTraced", CostProfileId::kIsa, 60, true},
                      PixelCase{"InstantTimer", CostProfileId::kInstant, 1193, false}),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pc
