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
  std::vector<uint8_t> planes;  // a sample of every plane at the end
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

// Mode X with a palette, the case's timer, one frame run, the trace on when asked.
void StartScenario(const PixelCase& test, Machine& machine, FrameCollector& frames,
                   Outcome& outcome) {
  machine.AddObserver(&frames);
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
}

// The trace off, one more frame, a sample of every plane, the counts.
void FinishScenario(Machine& machine, FrameCollector& frames, Outcome& outcome) {
  machine.SetPortTrace(nullptr);
  RunToNextFrame(machine);
  for (int plane = 0; plane < 4; ++plane) {
    for (uint32_t address = 0; address < 0x10000; address += 97) {
      outcome.planes.push_back(machine.vga().PlaneByte(plane, static_cast<uint16_t>(address)));
    }
  }
  outcome.accesses = machine.bus_access_count();
  outcome.end_ps = machine.now_ps();
  outcome.frames = frames.frames;
  machine.RemoveObserver(&frames);
  g_outcome = nullptr;
}

void ExpectSameOutcome(const Outcome& got, const Outcome& want) {
  EXPECT_EQ(got.reads, want.reads);
  EXPECT_EQ(got.planes, want.planes);
  EXPECT_EQ(got.handler_ps, want.handler_ps);
  EXPECT_EQ(got.accesses, want.accesses);
  EXPECT_EQ(got.end_ps, want.end_ps);
  ASSERT_EQ(got.frames.size(), want.frames.size());
  ASSERT_GE(want.frames.size(), 2u);
  for (size_t i = 0; i < want.frames.size(); ++i) {
    EXPECT_EQ(got.frames[i].start_ps, want.frames[i].start_ps) << "frame " << i;
    EXPECT_TRUE(got.frames[i].pixels == want.frames[i].pixels) << "frame " << i;
  }
  ASSERT_EQ(got.trace.size(), want.trace.size());
  for (size_t i = 0; i < want.trace.size(); ++i) {
    EXPECT_EQ(got.trace[i].port, want.trace[i].port) << i;
    EXPECT_EQ(got.trace[i].value, want.trace[i].value) << i;
    EXPECT_EQ(got.trace[i].time_ps, want.trace[i].time_ps) << i;
  }
}

MachineConfig ConfigFor(CostProfileId profile) {
  MachineConfig config;
  config.profile = profile;
  return config;
}

// One scenario's machine, current while it lives, started by StartScenario.
struct Rig {
  explicit Rig(const PixelCase& test) : machine(ConfigFor(test.profile)), current(machine) {
    StartScenario(test, machine, frames, outcome);
  }
  Outcome Finish() {
    FinishScenario(machine, frames, outcome);
    return outcome;
  }
  Machine machine;
  ScopedCurrentMachine current;
  FrameCollector frames;
  Outcome outcome;
};

Outcome RunScenario(const PixelCase& test, bool fused) {
  Rig rig(test);
  Machine& machine = rig.machine;
  Outcome& outcome = rig.outcome;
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
  return rig.Finish();
}

class MachinePixelTest : public ::testing::TestWithParam<PixelCase> {};

TEST_P(MachinePixelTest, ThePixelCallsAreTheirThreeAccesses) {
  const Outcome plain = RunScenario(GetParam(), false);
  ExpectSameOutcome(RunScenario(GetParam(), true), plain);
  if (GetParam().pit_divisor != 0) {
    EXPECT_FALSE(plain.handler_ps.empty());
  }
}

// Runs of byte writes (bitmap rows) against one VideoWrite8 per value written: planar
// writes of every kind (the plain store, and a bit mask that takes the pipeline), chain-4,
// runs that wrap at 64 KB, transparent and opaque.
Outcome RunWrites(const PixelCase& test, bool as_runs) {
  Rig rig(test);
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
  return rig.Finish();
}

TEST_P(MachinePixelTest, AWriteRunIsItsByteWrites) {
  ExpectSameOutcome(RunWrites(GetParam(), true), RunWrites(GetParam(), false));
}

// Rows of Mode-X pixels against each pixel's three accesses: every start column's plane,
// transparent runs, rows that wrap at 64 KB, the plain store and the states that are not
// (a bit mask for the pipeline, chain-4, windows of 128 KB and elsewhere), and
// after each row a bare data-port write and byte write, which show the map mask and the
// sequencer index the row left behind.
Outcome RunRows(const PixelCase& test, bool as_rows) {
  Rig rig(test);
  Machine& machine = rig.machine;
  Outcome& outcome = rig.outcome;
  std::vector<uint8_t> values(400);
  constexpr uint8_t kTransparent = 3;
  for (int n = 0; n < 600; ++n) {
    if (n == 300) Gc(0x08, 0x5A);  // a bit mask: the write pipeline
    if (n == 360) {
      Gc(0x08, 0xFF);
      Seq(0x04, 0x0E);  // chain-4
    }
    if (n == 420) Seq(0x04, 0x06);
    if (n == 480) Gc(0x06, 0x01);  // A0000-BFFFF: a window of 128 KB
    if (n == 510) Gc(0x06, 0x09);  // B0000-B7FFF: the segment is not the window
    if (n == 540) Gc(0x06, 0x05);
    const uint32_t length = static_cast<uint32_t>(1 + (n * 37) % values.size());
    for (uint32_t i = 0; i < length; ++i) {
      values[i] = static_cast<uint8_t>((i * 7 + n) % 5 == 0 ? kTransparent : i + n);
    }
    const uint16_t offset =
        n % 50 == 7 ? static_cast<uint16_t>(0xFFE0) : static_cast<uint16_t>((n * 613) % 19200);
    const uint16_t x0 = static_cast<uint16_t>((n * 11) % 320);
    if (as_rows) {
      machine.ComputeOut16Write8Row(CpuWork::kPixelCall, 0x3C4, 0x02, Linear(kVideoSegment, 0),
                                    offset, x0, values.data(), length, kTransparent);
    } else {
      for (uint32_t i = 0; i < length; ++i) {
        if (values[i] == kTransparent) continue;
        const uint16_t x = static_cast<uint16_t>(x0 + i);
        machine.Compute(CpuWork::kPixelCall);
        machine.Out16(0x3C4, static_cast<uint16_t>((1 << (x & 3)) << 8 | 0x02));
        machine.WriteMemory8(Linear(kVideoSegment, static_cast<uint16_t>(offset + (x >> 2))),
                             values[i]);
      }
    }
    VideoWrite8(static_cast<uint16_t>(n * 29), static_cast<uint8_t>(n));
    Out8(0x3C5, static_cast<uint8_t>(0x0F & (n * 5)) | 1);
    outcome.reads.push_back(In8(0x3C4));
  }
  return rig.Finish();
}

TEST_P(MachinePixelTest, APixelRowIsItsPixels) {
  ExpectSameOutcome(RunRows(GetParam(), true), RunRows(GetParam(), false));
}

// A row that starts just before the beam reaches an undrawn line: its first pixel's map
// mask goes out before the line's scan starts and its byte after, so the line shows the
// state before the byte, as with the three accesses. Done on lines all down the screen.
Outcome RunRowsAtTheBeam(bool as_rows) {
  Rig rig(PixelCase{"", CostProfileId::k486, 0, false});
  Machine& machine = rig.machine;
  const int64_t compute_ps = machine.cost().cpu_ps[static_cast<size_t>(CpuWork::kPixelCall)];
  const int64_t out_ps = machine.cost().vga_out16_ps;
  EXPECT_GT(out_ps, 1);
  const int height = rig.frames.frames.at(0).height;
  const uint8_t colors[4] = {0xC1, 0xC2, 0xC3, 0xC4};
  int line = 0;  // the next line to be drawn
  for (int target = 1; target < height; target += 7) {
    // Each write at or after a line's start draws it: walk the beam to the target line.
    while (line < target) {
      RunToTime(machine, machine.vga().catch_up_due_ps());
      VideoWrite8(0xF000, 0);  // off the screen
      ++line;
    }
    RunToTime(machine, machine.vga().catch_up_due_ps() - compute_ps - out_ps / 2);
    const uint16_t offset = static_cast<uint16_t>(target * 240 / height * 80);
    if (as_rows) {
      machine.ComputeOut16Write8Row(CpuWork::kPixelCall, 0x3C4, 0x02, Linear(kVideoSegment, 0),
                                    offset, 0, colors, 4, 0);
    } else {
      for (uint16_t x = 0; x < 4; ++x) {
        machine.ComputeOut16Write8(
            CpuWork::kPixelCall, 0x3C4, static_cast<uint16_t>((1 << x) << 8 | 0x02),
            Linear(kVideoSegment, static_cast<uint16_t>(offset + (x >> 2))), colors[x]);
      }
    }
    ++line;  // the row's byte drew the target line
  }
  RunToNextFrame(machine);
  return rig.Finish();
}

TEST(MachinePixelRowTest, ARowAtTheBeamIsItsPixels) {
  const Outcome plain = RunRowsAtTheBeam(false);
  ExpectSameOutcome(RunRowsAtTheBeam(true), plain);
  // A target line shows the first pixel on the next frame only: it came after the scan.
  ASSERT_EQ(plain.frames.size(), 3u);
  EXPECT_NE(Pixel(plain.frames[1], 0, 1), Pixel(plain.frames[2], 0, 1));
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
