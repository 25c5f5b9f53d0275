// rep movsb over video memory (Machine::CopyMemory8, pc::VideoCopy8): the planes, latches,
// clock, access count, interrupt times and beam-raced frames must come out exactly as the
// same reads and writes made one at a time, whatever the write path, the overlap and the
// events that fall inside the copy.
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

// The timer handler reads one byte (reloading the latches in the middle of the copy) and
// writes another where the copy's destination can see it, as a busy interrupt would.
std::vector<int64_t> g_handler_times_ps;

void VideoTouchingHandler() {
  g_handler_times_ps.push_back(CurrentMachine()->now_ps());
  const uint8_t value = CurrentMachine()->ReadMemory8(0xA0000 + 40000);
  CurrentMachine()->WriteMemory8(0xA0000 + 20010, static_cast<uint8_t>(value + 1));
  Out8(Pic::kPortCommand, Pic::kEndOfInterrupt);
}

struct Case {
  const char* name;
  CostProfileId profile;
  bool chain4;  // mode 13h instead of unchained Mode X
  uint8_t gc3;  // rotate and function
  uint8_t gc5;  // write and read mode
  uint8_t gc6;  // memory map
  uint8_t bit_mask;
  uint8_t map_mask;
  uint32_t source;
  uint32_t dest;
  uint32_t count;
  bool timer;   // a fast timer interrupt touching video memory during the copy
  bool render;  // an observer wants every frame: writes race the beam
};

const Case kCases[] = {
    {"latched page copy", CostProfileId::k486, false, 0x00, 0x40, 0x05, 0x00, 0x0F, 0xA0000,
     0xA0000 + 16000, 16000, true, true},
    {"latched copy over several frames, isa bus", CostProfileId::kIsa, false, 0x00, 0x40, 0x05,
     0x00, 0x0F, 0xA0000 + 8, 0xA0000 + 24000, 40000, true, true},
    {"write mode 1 under a partial map mask", CostProfileId::k486, false, 0x00, 0x41, 0x05, 0xFF,
     0x05, 0xA0000 + 300, 0xA0000 + 5, 9000, true, true},
    {"overlapping, destination one byte ahead", CostProfileId::k486, false, 0x00, 0x40, 0x05, 0x00,
     0x0F, 0xA0000 + 100, 0xA0000 + 101, 3000, true, true},
    {"plain bytes through chain-4", CostProfileId::k486, true, 0x00, 0x40, 0x05, 0xFF, 0x0F,
     0xA0000 + 7, 0xA0000 + 33333, 12000, true, true},
    {"rotate, function and bit mask on the write", CostProfileId::k486, false, 0x13, 0x40, 0x05,
     0x3C, 0x0F, 0xA0000, 0xA0000 + 17, 5000, true, false},
    {"running off the 64 KB window", CostProfileId::k486, false, 0x00, 0x40, 0x05, 0x00, 0x0F,
     0xAFF00, 0xA1000, 0x200, false, true},
    {"the 128 KB window wraps onto the planes", CostProfileId::k486, false, 0x00, 0x40, 0x01, 0x00,
     0x0F, 0xAFF80, 0xA2000, 0x100, false, false},
    {"instant bus", CostProfileId::kInstant, false, 0x00, 0x40, 0x05, 0x00, 0x0F, 0xA0000,
     0xA0000 + 16000, 16000, false, true},
};

struct Outcome {
  std::vector<uint8_t> planes;
  uint32_t latches = 0;
  int64_t now_ps = 0;
  uint64_t accesses = 0;
  std::vector<int64_t> handler_times_ps;
  std::vector<std::vector<uint32_t>> frames;
};

Outcome RunCopy(const Case& c, bool bulk) {
  MachineConfig config;
  config.profile = c.profile;
  Machine machine(config);
  ScopedCurrentMachine current(machine);
  g_handler_times_ps.clear();
  FrameCollector frames;
  frames.want = c.render;
  machine.AddObserver(&frames);

  if (c.chain4) {
    ProgramStandardMode(kMode13h);
  } else {
    ProgramModeX(ModeX::k320x200);
  }
  for (int plane = 0; plane < 4; ++plane) {
    for (uint32_t a = 0; a < 0x10000; ++a) {
      machine.vga().SetPlaneByte(plane, static_cast<uint16_t>(a),
                                 static_cast<uint8_t>(a * 7 + (a >> 8) * 13 + plane * 61));
    }
  }
  Gc(0x00, 0x0A);  // set/reset colour, enabled for two planes
  Gc(0x01, 0x03);
  Gc(0x03, c.gc3);
  Gc(0x05, c.gc5);
  Gc(0x06, c.gc6);
  Gc(0x08, c.bit_mask);
  Seq(0x02, c.map_mask);
  if (c.timer) {
    SetIntVec(8, VideoTouchingHandler);
    Out8(Pit::kPortControl, 0x36);
    Out8(Pit::kPortCounter0, 60);  // about 50 us
    Out8(Pit::kPortCounter0, 0);
  }
  // Start part-way into a frame, so the copy's writes chase the beam.
  RunToNextFrame(machine);
  machine.Delay(3 * kPsPerMs + 1234567);

  if (bulk) {
    machine.CopyMemory8(c.source, c.dest, c.count);
  } else {
    for (uint32_t i = 0; i < c.count; ++i) {
      // A copy's write follows its read, so it costs the copy write, not a posted write.
      machine.CopyWriteMemory8(c.dest + i, machine.ReadMemory8(c.source + i));
    }
  }
  Outcome outcome;
  outcome.latches = machine.vga().latches();
  outcome.now_ps = machine.now_ps();
  outcome.accesses = machine.bus_access_count();
  RunToNextFrame(machine);
  RunToNextFrame(machine);
  machine.RemoveObserver(&frames);
  outcome.handler_times_ps = g_handler_times_ps;
  for (const Frame& frame : frames.frames) outcome.frames.push_back(frame.pixels);
  for (int plane = 0; plane < 4; ++plane) {
    for (uint32_t a = 0; a < 0x10000; ++a) {
      outcome.planes.push_back(machine.vga().PlaneByte(plane, static_cast<uint16_t>(a)));
    }
  }
  return outcome;
}

TEST(MachineCopy, BulkCopyIsTheSameAsOneAccessAtATime) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome one_by_one = RunCopy(c, false);
    const Outcome bulk = RunCopy(c, true);
    EXPECT_EQ(bulk.now_ps, one_by_one.now_ps);
    EXPECT_EQ(bulk.accesses, one_by_one.accesses);
    EXPECT_EQ(bulk.latches, one_by_one.latches);
    EXPECT_EQ(bulk.handler_times_ps, one_by_one.handler_times_ps);
    EXPECT_TRUE(bulk.planes == one_by_one.planes);
    ASSERT_EQ(bulk.frames.size(), one_by_one.frames.size());
    for (size_t i = 0; i < bulk.frames.size(); ++i) {
      EXPECT_TRUE(bulk.frames[i] == one_by_one.frames[i]) << "frame " << i;
    }
    // The copy did happen, and the cases that want them had interrupts and frames in it.
    if (c.timer) {
      EXPECT_GT(bulk.handler_times_ps.size(), 10u);
    }
    if (c.render) {
      EXPECT_GE(bulk.frames.size(), 2u);
    }
  }
}

TEST(MachineCopy, OverlappingForwardCopyRepeatsTheFirstBytes) {
  // rep movsb one byte ahead of itself spreads the first byte, as on the CPU.
  Machine machine(InstantConfig());
  ScopedCurrentMachine current(machine);
  ProgramModeX(ModeX::k320x200);
  Gc(0x08, 0x00);
  for (int plane = 0; plane < 4; ++plane) {
    machine.vga().SetPlaneByte(plane, 500, static_cast<uint8_t>(0x10 + plane));
    machine.vga().SetPlaneByte(plane, 601, 0xEE);
  }
  VideoCopy8(500, 501, 100);
  for (int plane = 0; plane < 4; ++plane) {
    for (uint16_t a = 500; a <= 600; ++a) {
      ASSERT_EQ(machine.vga().PlaneByte(plane, a), 0x10 + plane) << plane << " " << a;
    }
    EXPECT_EQ(machine.vga().PlaneByte(plane, 601), 0xEE);
  }
}

TEST(MachineCopy, VideoCopyWrapsItsOffsetsAt64K) {
  // Source and destination offsets wrap like SI and DI, each on its own.
  Machine machine(InstantConfig());
  ScopedCurrentMachine current(machine);
  ProgramModeX(ModeX::k320x200);
  Gc(0x08, 0x00);
  for (uint32_t a = 0; a < 0x10000; ++a) {
    machine.vga().SetPlaneByte(0, static_cast<uint16_t>(a), static_cast<uint8_t>(a ^ (a >> 8)));
  }
  std::vector<uint8_t> expected(0x10000);
  for (uint32_t a = 0; a < 0x10000; ++a) {
    expected[a] = machine.vga().PlaneByte(0, static_cast<uint16_t>(a));
  }
  const uint16_t source = 0xFFF0, dest = 0x7FF8;
  for (uint32_t i = 0; i < 0x20; ++i) {
    expected[static_cast<uint16_t>(dest + i)] = expected[static_cast<uint16_t>(source + i)];
  }
  VideoCopy8(source, dest, 0x20);
  for (uint32_t a = 0; a < 0x10000; ++a) {
    ASSERT_EQ(machine.vga().PlaneByte(0, static_cast<uint16_t>(a)), expected[a]) << a;
  }
}

}  // namespace
}  // namespace pc
