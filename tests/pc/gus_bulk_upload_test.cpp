// Machine::WriteCardMemoryInBulk against the same bytes written one at a time through the
// ports (select, 16-bit low address, select, high address, data): on every cost profile,
// with voices playing the very memory being written and a fast timer interrupt that
// reprograms a voice in the middle of the upload, the card memory, the clock, the bus count,
// the interrupt times and every output frame must come out the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gus_test_support.h"
#include "pc/pic.h"
#include "pc/pit.h"

namespace pc {
namespace {

using gus_test::GusRig;

std::vector<int64_t> g_handler_times_ps;
int g_handler_calls = 0;

// Selects voice 1 and changes its volume, leaving another register selected than the
// upload's, as the player's tick would.
void VoiceTouchingHandler() {
  g_handler_times_ps.push_back(CurrentMachine()->now_ps());
  ++g_handler_calls;
  Out8(0x322, 1);
  Out8(0x323, 0x09);
  Out16(0x324, static_cast<uint16_t>(0x9000 + (g_handler_calls % 16) * 0x400));
  Out8(Pic::kPortCommand, Pic::kEndOfInterrupt);
}

struct Case {
  const char* name;
  CostProfileId profile;
  bool timer;
  uint32_t address;
  uint32_t count;
  // Resting voices (a constant level from the samples at their positions) instead of
  // looping ones, at this distance from the upload's first byte.
  bool resting = false;
  int32_t rest_offset = 0;
};

const Case kCases[] = {
    {"instant bus, no timer", CostProfileId::kInstant, false, 0x100, 5000},
    {"instant bus, timer", CostProfileId::kInstant, true, 0x100, 5000},
    {"486, timer", CostProfileId::k486, true, 0x100, 6000},
    {"isa bus, timer, across a bank", CostProfileId::kIsa, true, 0x3FF00, 4000},
    {"486, no timer, one byte", CostProfileId::k486, false, 0x200, 1},
    {"486, voices resting away from the upload", CostProfileId::k486, false, 0x1000, 6000, true,
     -0x800},
    {"486, timer, voices resting on the upload's last bytes", CostProfileId::k486, true, 0x1000,
     6000, true, 6000 - 2},
    {"isa bus, voices resting just before the upload", CostProfileId::kIsa, false, 0x1000, 3000,
     true, -1},
};

struct Outcome {
  std::vector<uint8_t> memory;
  int64_t now_ps = 0;
  uint64_t accesses = 0;
  std::vector<int64_t> handler_times_ps;
  std::vector<int16_t> samples;
  uint16_t voice1_volume = 0;
};

Outcome Upload(const Case& c, bool bulk) {
  GusRig rig(true, c.profile);
  g_handler_times_ps.clear();
  g_handler_calls = 0;
  rig.Start(14);
  // Two voices loop over the region being written (one of them reprogrammed by the timer),
  // so every frame mixed during the upload reads memory the upload is changing.
  if (c.resting) {
    // A level for the resting voices to hold where the upload does not change it.
    for (uint32_t a = 0; a < 4; ++a) rig.Poke(c.address + c.rest_offset + a, 0x50 + a);
  }
  for (int v = 0; v < 2; ++v) {
    rig.Select(v);
    rig.Reg8(0x0D, 0x03);
    if (c.resting) {
      rig.Reg8(0x00, 0x03);  // stopped: the voice holds its position's level
      rig.SetAddress(0x0A, c.address + c.rest_offset + static_cast<uint32_t>(v), 0x80);
      rig.Reg16(0x09, 0xE000);
      rig.Reg8(0x0C, static_cast<uint8_t>(3 + 9 * v));
      continue;
    }
    rig.SetAddress(0x0A, c.address + 3 * static_cast<uint32_t>(v));
    rig.SetAddress(0x02, c.address);
    rig.SetAddress(0x04, c.address + std::max<uint32_t>(c.count, 64) - 1);
    rig.Reg16(0x01, static_cast<uint16_t>(900 + 1700 * v));
    rig.Reg16(0x09, 0xE000);
    rig.Reg8(0x0C, static_cast<uint8_t>(3 + 9 * v));
    rig.Reg8(0x00, 0x08);
  }
  if (c.timer) {
    SetIntVec(8, VoiceTouchingHandler);
    Out8(Pit::kPortControl, 0x36);
    Out8(Pit::kPortCounter0, 90);  // about 75 us
    Out8(Pit::kPortCounter0, 0);
  }
  rig.RunPs(1'234'567'891);
  std::vector<uint8_t> bytes(c.count);
  uint32_t seed = 7;
  for (uint8_t& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  Machine& machine = rig.machine();
  if (bulk) {
    EXPECT_TRUE(machine.WriteCardMemoryInBulk(c.address, bytes.data(), bytes.size()));
  } else {
    for (uint32_t i = 0; i < c.count; ++i) rig.Poke(c.address + i, bytes[i]);
  }
  Outcome outcome;
  outcome.now_ps = machine.now_ps();
  outcome.accesses = machine.bus_access_count();
  // What the upload left selected and latched shows in the next data-port accesses.
  Out16(0x324, 0x1234);
  rig.RunPs(3'000'000'000);
  outcome.handler_times_ps = g_handler_times_ps;
  outcome.samples = rig.audio.samples;
  rig.Select(1);
  outcome.voice1_volume = rig.Read16(0x89);
  for (uint32_t a = c.address - 16; a < c.address + c.count + 16; ++a) {
    outcome.memory.push_back(rig.gus().dram().Read(a));
  }
  return outcome;
}

TEST(GusBulkUpload, IsTheSameAsOneByteAtATime) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome one_by_one = Upload(c, false);
    const Outcome bulk = Upload(c, true);
    EXPECT_EQ(bulk.now_ps, one_by_one.now_ps);
    EXPECT_EQ(bulk.accesses, one_by_one.accesses);
    EXPECT_EQ(bulk.handler_times_ps, one_by_one.handler_times_ps);
    EXPECT_EQ(bulk.voice1_volume, one_by_one.voice1_volume);
    EXPECT_TRUE(bulk.memory == one_by_one.memory);
    ASSERT_EQ(bulk.samples.size(), one_by_one.samples.size());
    size_t differing = 0;
    for (size_t i = 0; i < bulk.samples.size(); ++i)
      differing += bulk.samples[i] != one_by_one.samples[i];
    EXPECT_EQ(differing, 0u);
    // The case means something: the upload took time on a costed bus, interrupts fell inside
    // it, and the voices were heard.
    if (c.timer) {
      EXPECT_GT(one_by_one.handler_times_ps.size(), 10u);
    }
    if (c.count >= 64) {
      size_t audible = 0;
      for (int16_t s : one_by_one.samples) audible += s != 0;
      EXPECT_GT(audible, one_by_one.samples.size() / 4);
    }
  }
}

// A port trace wants every access: the bulk path declines and writes nothing.
TEST(GusBulkUpload, DeclinesWhileAPortTraceIsKept) {
  GusRig rig(false, CostProfileId::k486);
  rig.Start(14);
  std::vector<PortAccess> trace;
  rig.machine().SetPortTrace(&trace);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  const int64_t before_ps = rig.machine().now_ps();
  EXPECT_FALSE(rig.machine().WriteCardMemoryInBulk(0x40, bytes, 4));
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(rig.machine().now_ps(), before_ps);
  rig.machine().SetPortTrace(nullptr);
  EXPECT_EQ(rig.gus().dram().Read(0x41), 0);
}

}  // namespace
}  // namespace pc
