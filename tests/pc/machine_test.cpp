// The machine's clock, cost profiles, event delivery and interrupt rules.
#include "pc/machine.h"

#include <gtest/gtest.h>

#include <array>

#include "pc/access.h"
#include "pc/keyboard.h"
#include "pc/pic.h"
#include "pc/pit.h"

namespace pc {
namespace {

struct HandlerLog {
  int entries = 0;
  int max_depth = 0;
  int depth = 0;
  bool send_eoi = true;
  int busy_accesses = 0;  // bus accesses the handler makes on each of its first busy_entries runs
  int busy_entries = 0;
  std::vector<int64_t> times_ps;
};
HandlerLog g_log;

void CountingHandler() {
  ++g_log.entries;
  ++g_log.depth;
  g_log.max_depth = std::max(g_log.max_depth, g_log.depth);
  g_log.times_ps.push_back(CurrentMachine()->now_ps());
  if (g_log.entries <= g_log.busy_entries) {
    for (int i = 0; i < g_log.busy_accesses; ++i) Out8(0x80, 0);
  }
  if (g_log.send_eoi) Out8(Pic::kPortCommand, Pic::kEndOfInterrupt);
  --g_log.depth;
}

class MachineTest : public ::testing::Test {
 protected:
  MachineTest() : machine_(Config()), current_(machine_) { g_log = HandlerLog{}; }
  static MachineConfig Config() {
    MachineConfig config;
    config.profile = CostProfileId::k486;
    return config;
  }
  void ProgramPit(uint16_t divisor) {
    Out8(Pit::kPortControl, 0x36);
    Out8(Pit::kPortCounter0, static_cast<uint8_t>(divisor));
    Out8(Pit::kPortCounter0, static_cast<uint8_t>(divisor >> 8));
  }
  Machine machine_;
  ScopedCurrentMachine current_;
};

// The calibrated costs of each kind of access (the derivations are in docs/cost-model.md):
// a 486 DX2-66 (15 ns core clock, 30 ns local bus, 120 ns ISA clock) with a local-bus VGA,
// the same CPU with a 16-bit ISA VGA, and no cost at all. The old uniform figures (0.5 us
// per VGA port access and 0.15 us per video memory access on the 486) made every 16-bit
// OUT two accesses and every read as cheap as a write.
TEST_F(MachineTest, AccessCostsFollowTheProfile) {
  enum Access {
    kVgaIn,
    kVgaOut8,
    kVgaOut16,
    kIsaIn,
    kIsaOut8,
    kIsaOut16,
    kRead8,
    kWrite8,
    kFill16,
    kCopy8,
    kService,
    kPixelCall,
    kRealOp,
    kAccessCount
  };
  struct Case {
    CostProfileId profile;
    std::array<int64_t, kAccessCount> ps;
  };
  const Case kCases[] = {
      {CostProfileId::k486,
       {300'000, 330'000, 330'000, 930'000, 960'000, 600'000, 200'000, 62'500, 90'908, 320'000,
        990'000, 300'000, 375'000}},
      {CostProfileId::kIsa,
       {570'000, 600'000, 600'000, 930'000, 960'000, 600'000, 454'545, 277'777, 333'332, 732'322,
        990'000, 300'000, 375'000}},
      {CostProfileId::kInstant, {}},
  };
  for (const Case& c : kCases) {
    MachineConfig config;
    config.profile = c.profile;
    Machine machine(config);
    ScopedCurrentMachine current(machine);
    const auto cost_of = [&machine](auto&& access) {
      const int64_t before = machine.now_ps();
      access();
      return machine.now_ps() - before;
    };
    SCOPED_TRACE(machine.cost().name);
    EXPECT_EQ(cost_of([] { In8(0x3CC); }), c.ps[kVgaIn]);
    EXPECT_EQ(cost_of([] { Out8(0x3C8, 0); }), c.ps[kVgaOut8]);
    EXPECT_EQ(cost_of([] { Out16(0x3C4, 0x0F02); }), c.ps[kVgaOut16]);
    EXPECT_EQ(cost_of([] { In8(0x61); }), c.ps[kIsaIn]);
    EXPECT_EQ(cost_of([] { Out8(0x80, 0); }), c.ps[kIsaOut8]);
    EXPECT_EQ(cost_of([] { Out16(0x80, 0); }), c.ps[kIsaOut16]);
    EXPECT_EQ(cost_of([] { VideoRead8(0); }), c.ps[kRead8]);
    EXPECT_EQ(cost_of([] { VideoWrite8(0, 0); }), c.ps[kWrite8]);
    EXPECT_EQ(cost_of([] { VideoFill16(0, 0, 1); }), c.ps[kFill16]);
    EXPECT_EQ(cost_of([] { VideoCopy8(0, 100, 1); }), c.ps[kCopy8]);
    EXPECT_EQ(cost_of([&machine] { machine.ServiceCall(); }), c.ps[kService]);
    EXPECT_EQ(cost_of([] { Compute(CpuWork::kPixelCall); }), c.ps[kPixelCall]);
    EXPECT_EQ(cost_of([] { Compute(CpuWork::kRealOp, 2); }), 2 * c.ps[kRealOp]);
  }
}

TEST_F(MachineTest, PowerOnStartsAtTimeZero) {
  EXPECT_EQ(machine_.now_ps(), 0);
  EXPECT_EQ(machine_.pit().divisor(), 65536u);
}

TEST_F(MachineTest, DelayIsExact) {
  const int64_t before = machine_.now_ps();
  machine_.Delay(1234 * kPsPerMs);
  EXPECT_EQ(machine_.now_ps() - before, 1234 * kPsPerMs);
}

TEST_F(MachineTest, TimerInterruptsArriveAtTheProgrammedRate) {
  struct Case {
    uint16_t divisor;
    int expected_per_second;
  };
  // 1,193,182 Hz / divisor, over one second.
  const Case kCases[] = {{1193, 1000}, {0, 18}, {11932, 99}, {2, 596591}};
  for (const Case& c : kCases) {
    g_log = HandlerLog{};
    SetIntVec(8, CountingHandler);
    ProgramPit(c.divisor);
    machine_.Delay(kPsPerSecond);
    EXPECT_NEAR(g_log.entries, c.expected_per_second, 1) << c.divisor;
  }
}

TEST_F(MachineTest, HandlerRunsAtItsDueTime) {
  SetIntVec(8, CountingHandler);
  ProgramPit(1193);
  // The count is loaded by the last OUT, before that access's own cost.
  const int64_t loaded_ps = machine_.now_ps() - machine_.cost().isa_out8_ps;
  machine_.Delay(5 * kPsPerMs);
  ASSERT_GE(g_log.times_ps.size(), 4u);
  const int64_t period_ps = PeriodsToPs(1193, Pit::kInputHz);
  for (size_t i = 0; i < g_log.times_ps.size(); ++i) {
    EXPECT_EQ(g_log.times_ps[i],
              loaded_ps + PeriodsToPs(1193 * static_cast<int64_t>(i + 1), Pit::kInputHz))
        << i;
  }
  EXPECT_GT(period_ps, 0);
}

TEST_F(MachineTest, HandlerStartsWhenTheRequestIsRaisedNotWhenAnAccessNoticesIt) {
  SetIntVec(8, CountingHandler);
  ProgramPit(1193);
  const int64_t loaded_ps = machine_.now_ps() - machine_.cost().isa_out8_ps;
  // Busy foreground accesses instead of a delay: each request falls inside some access, and
  // the handler still starts at the period's end, not at the end of that access.
  ASSERT_GT(machine_.cost().isa_out8_ps, 0);
  while (machine_.now_ps() < loaded_ps + 5 * kPsPerMs) Out8(0x80, 0);
  ASSERT_GE(g_log.times_ps.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g_log.times_ps[i],
              loaded_ps + PeriodsToPs(1193 * static_cast<int64_t>(i + 1), Pit::kInputHz))
        << i;
  }
}

// A handler that asks for the program's end on its second run.
void StoppingHandler() {
  CountingHandler();
  if (g_log.entries == 2) CurrentMachine()->RequestStop(7);
}

TEST_F(MachineTest, AStopRequestEndsTheProgramInTheForegroundAfterTheHandlerReturns) {
  SetIntVec(8, StoppingHandler);
  ProgramPit(1193);
  int exit_code = -1;
  int foreground_accesses = 0;
  try {
    for (;;) {
      Out8(0x80, 0);
      ++foreground_accesses;
    }
  } catch (const ProgramExit& exit) {
    exit_code = exit.exit_code;
  }
  EXPECT_EQ(exit_code, 7);
  EXPECT_GT(foreground_accesses, 0);
  // The handler ran to its end (its end-of-interrupt included) and nothing is mid-state.
  EXPECT_EQ(g_log.entries, 2);
  EXPECT_EQ(g_log.depth, 0);
  EXPECT_FALSE(machine_.in_interrupt());
  EXPECT_TRUE(machine_.interrupt_flag());
  EXPECT_TRUE(machine_.stop_requested());
}

TEST_F(MachineTest, HandlerIsNeverReentered) {
  // The first runs take longer than the timer period (1,500 accesses of 1 us at 1 kHz), so
  // requests come due while the handler runs; they wait for its return.
  g_log.busy_accesses = 1500;
  g_log.busy_entries = 3;
  SetIntVec(8, CountingHandler);
  ProgramPit(1193);
  machine_.Delay(50 * kPsPerMs);
  EXPECT_GT(g_log.entries, 5);
  EXPECT_EQ(g_log.max_depth, 1);
}

TEST_F(MachineTest, NoEndOfInterruptBlocksFurtherInterrupts) {
  g_log.send_eoi = false;
  SetIntVec(8, CountingHandler);
  ProgramPit(1193);
  machine_.Delay(20 * kPsPerMs);
  EXPECT_EQ(g_log.entries, 1);
  // A late EOI lets the waiting request through at once.
  g_log.send_eoi = true;
  Out8(Pic::kPortCommand, Pic::kEndOfInterrupt);
  EXPECT_EQ(g_log.entries, 2);
}

TEST_F(MachineTest, DisabledInterruptsWaitUntilEnabled) {
  SetIntVec(8, CountingHandler);
  ProgramPit(1193);
  DisableInterrupts();
  machine_.Delay(10 * kPsPerMs);
  EXPECT_EQ(g_log.entries, 0);
  EnableInterrupts();
  // Requests collapse into one pending request, as the controller holds one bit per line.
  EXPECT_EQ(g_log.entries, 1);
}

TEST_F(MachineTest, ScriptedKeysReachTheBufferAtTheirTime) {
  machine_.ScheduleKey(2 * kPsPerMs, 'b', 0x30);
  machine_.ScheduleKey(1 * kPsPerMs, 'a', 0x1E);
  machine_.Delay(kPsPerMs / 2);
  EXPECT_TRUE(machine_.keyboard().empty());
  machine_.Delay(kPsPerMs);
  EXPECT_EQ(machine_.keyboard().size(), 1u);
  machine_.Delay(kPsPerMs);
  ASSERT_EQ(machine_.keyboard().size(), 2u);
  EXPECT_EQ(machine_.keyboard().Pop(), 0x1E00 | 'a');
  EXPECT_EQ(machine_.keyboard().Pop(), 0x3000 | 'b');
}

TEST_F(MachineTest, RetracePollsSkipIdleTime) {
  // A wait for the start of vertical retrace: the poll loop costs a handful of reads, not
  // one per half microsecond, and still returns just after the retrace began.
  while (In8(0x3DA) & 0x08) {
  }
  const uint64_t accesses_before = machine_.bus_access_count();
  while (!(In8(0x3DA) & 0x08)) {
  }
  const uint64_t polls = machine_.bus_access_count() - accesses_before;
  EXPECT_LT(polls, 2000u);  // two per change of the status bits at most
  const VgaTiming timing = machine_.vga().Timing();
  ASSERT_GT(timing.lines_per_frame, 0);
}

}  // namespace
}  // namespace pc
