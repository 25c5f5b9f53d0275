// The BIOS timer tick: 18.2 Hz from the PIT's 65,536 divisor, counted only while the BIOS
// handler owns vector 8, wrapping at midnight.
#include <gtest/gtest.h>

#include "pc/access.h"
#include "pc/bios/bios.h"
#include "pc/machine.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/services.h"

namespace pc {
namespace {

// The tests start a machine at a chosen time of day, let virtual time pass with Delay and compare
// the BIOS tick count with one worked out from the PIT's rate. The free functions take no machine,
// so a ScopedCurrentMachine comes before them. Handlers are plain functions and count in globals,
// which a test zeroes before installing them.
MachineConfig AtTimeOfDay(int seconds) {
  MachineConfig config;
  config.time_of_day_s = seconds;
  return config;
}

// PIT clocks elapsed by `time_ps`, in whole ticks of 65,536 clocks.
int64_t TicksBy(int64_t time_ps) {
  // 60 s in picoseconds times the 1.19 MHz clock is about 7e19, beyond 64 bits, hence the wider
  // product. The division drops a part tick.
  return static_cast<int64_t>(static_cast<__int128>(time_ps) * Pit::kInputHz /
                              (65536 * kPsPerSecond));
}

int g_own_handler_calls = 0;
void OwnTimerHandler() {
  ++g_own_handler_calls;
  // Without the end of interrupt the PIC would hold back further timer interrupts, and the count
  // would stop at 1.
  Out8(Pic::kPortCommand, Pic::kEndOfInterrupt);
}

TEST(BiosTimerTest, PowerOnSetsTheTickCountFromTheTimeOfDay) {
  struct Case {
    int seconds;
    uint32_t ticks;
  };
  // 3600 s x 18.2065 Hz = 65,543.4, cut to 65,543.
  const Case kCases[] = {{0, 0}, {3600, 65543}, {12 * 3600, 786521}, {86399, 1573024}};
  for (const Case& c : kCases) {
    Machine machine(AtTimeOfDay(c.seconds));
    EXPECT_EQ(machine.bios().tick_count(), c.ticks) << c.seconds;
    EXPECT_EQ(machine.pit().divisor(), 65536u);
    EXPECT_EQ(machine.GetIntVec(8), &BiosTimerHandler);
  }
}

TEST(BiosTimerTest, CountsAt18Point2HzOverVirtualSeconds) {
  Machine machine(AtTimeOfDay(0));
  ScopedCurrentMachine current(machine);
  for (int seconds : {1, 10, 60}) {
    // Delay takes a duration, so the time already elapsed is subtracted to stop at the absolute
    // second.
    machine.Delay(seconds * kPsPerSecond - machine.now_ps());
    EXPECT_EQ(BiosTickCount(), TicksBy(machine.now_ps())) << seconds << " s";
  }
  EXPECT_EQ(BiosTickCount(), 1092u);  // 60 s x 18.2065 Hz
}

TEST(BiosTimerTest, ReplacingVector8StopsTheCount) {
  Machine machine(AtTimeOfDay(1000));
  ScopedCurrentMachine current(machine);
  machine.Delay(kPsPerSecond);
  const uint32_t before = BiosTickCount();
  const InterruptHandler bios_handler = GetIntVec(8);
  g_own_handler_calls = 0;
  SetIntVec(8, &OwnTimerHandler);
  machine.Delay(5 * kPsPerSecond);
  EXPECT_EQ(BiosTickCount(), before);
  EXPECT_EQ(g_own_handler_calls, 91);  // the timer itself goes on
  SetIntVec(8, bios_handler);
  machine.Delay(kPsPerSecond);
  // Any full second holds at least 18 ticks.
  EXPECT_GT(BiosTickCount(), before + 17);
}

int g_user_ticks = 0;
void UserTickHook() {
  ++g_user_ticks;
}

TEST(BiosTimerTest, CallsTheUserTickHookOnEveryTick) {
  Machine machine(AtTimeOfDay(0));
  ScopedCurrentMachine current(machine);
  g_user_ticks = 0;
  SetIntVec(0x1C, &UserTickHook);
  machine.Delay(10 * kPsPerSecond);
  EXPECT_EQ(g_user_ticks, 182);
  EXPECT_EQ(BiosTickCount(), 182u);
}

TEST(BiosTimerTest, WrapsAtMidnight) {
  Machine machine(AtTimeOfDay(86399));
  ScopedCurrentMachine current(machine);
  EXPECT_FALSE(machine.bios().data().midnight_passed);
  machine.Delay(3 * kPsPerSecond);
  // Three seconds add 54 ticks, giving 1,573,078 before the day's ticks come off.
  const int64_t ticks = 1573024 + TicksBy(machine.now_ps());
  EXPECT_EQ(BiosTickCount(), ticks - Bios::kTicksPerDay);
  EXPECT_TRUE(machine.bios().data().midnight_passed);
  const DosTime time = DosGetTime();
  EXPECT_EQ(time.hour, 0);
  EXPECT_EQ(time.minute, 0);
  EXPECT_EQ(time.second, 2);  // 38 ticks after midnight
}

}  // namespace
}  // namespace pc
