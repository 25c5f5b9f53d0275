// The console runtime's timing and input: exact busy delays, key tests that never wait,
// ReadKey's two codes for an extended key and its idle wait, and the random generator.
#include <gtest/gtest.h>

#include <vector>

#include "pc/access.h"
#include "pc/crt.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/observer.h"
#include "pc/pic.h"
#include "pc/services.h"

namespace pc {
namespace {

// Collects the value of each key-read event in order, so a test can compare what the machine
// reports with what ReadKey returned. Other event kinds are passed over.
struct KeyLog : MachineObserver {
  void OnDemoEvent(const DemoEvent& event) override {
    if (event.kind == DemoEventKind::kKeyRead) codes.push_back(event.value);
  }
  std::vector<int> codes;
};

class CrtKeysTest : public ::testing::Test {
 protected:
  static MachineConfig Config() {
    MachineConfig config;
    config.profile = CostProfileId::k486;
    return config;
  }
  // The observer is added in the constructor body, once log_ exists, and removed in the destructor
  // body, before log_ is destroyed. The machine therefore never holds a pointer to a dead log.
  CrtKeysTest() : machine_(Config()), current_(machine_) { machine_.AddObserver(&log_); }
  ~CrtKeysTest() override { machine_.RemoveObserver(&log_); }
  int64_t service_ps() const { return machine_.cost().service_ps; }
  Machine machine_;
  ScopedCurrentMachine current_;
  KeyLog log_;
};

TEST_F(CrtKeysTest, DelayIsExact) {
  for (uint32_t ms : {0u, 1u, 15u, 1000u}) {
    const int64_t start_ps = machine_.now_ps();
    Delay(ms);
    // Equality, not a lower bound: the delay adds no service cost of its own, and 0 ms must leave
    // the clock where it was.
    EXPECT_EQ(machine_.now_ps() - start_ps, ms * kPsPerMs) << ms;
  }
}

TEST_F(CrtKeysTest, KeyPressedNeverWaits) {
  const int64_t start_ps = machine_.now_ps();
  EXPECT_FALSE(KeyPressed());
  // One service call's cost and nothing more shows that the test for a key returned without
  // idling.
  EXPECT_EQ(machine_.now_ps() - start_ps, service_ps());
  machine_.keyboard().Push('a', 0x1E);
  EXPECT_TRUE(KeyPressed());
  EXPECT_TRUE(KeyPressed());  // testing does not consume
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyPressed());
}

// An ASCII code of 0x00 or 0xE0 marks an extended key. For the pair E0h, 50h ReadKey gives 0 first
// and 50h on the next call, and KeyPressed must stay true in between or the loop below would stop
// after the zero.
TEST_F(CrtKeysTest, ExtendedKeysReadAsZeroThenScanCode) {
  struct Case {
    uint8_t ascii, scan;
    std::vector<int> codes;
  };
  const Case kCases[] = {
      {0x1B, 0x01, {0x1B}},        // Esc
      {0x00, 0x48, {0x00, 0x48}},  // up arrow
      {0xE0, 0x50, {0x00, 0x50}},  // grey down arrow of the enhanced keyboard
      {0x00, 0x3B, {0x00, 0x3B}},  // F1
      {' ', 0x39, {' '}},
  };
  for (const Case& c : kCases) {
    // One machine and one log serve all the cases, so the codes of the case before have to go
    // first.
    log_.codes.clear();
    machine_.keyboard().Push(c.ascii, c.scan);
    std::vector<int> codes;
    while (KeyPressed()) codes.push_back(ReadKey());
    EXPECT_EQ(codes, c.codes) << int(c.scan);
    EXPECT_EQ(log_.codes, c.codes) << int(c.scan);
  }
}

TEST_F(CrtKeysTest, ReadKeyIdlesUntilAKeyArrives) {
  const int64_t start_ps = machine_.now_ps();
  // 250 ms spans four whole timer ticks of about 54.9 ms, which is where the 4 in the tick check
  // comes from.
  const int64_t key_ps = start_ps + 250 * kPsPerMs;
  machine_.ScheduleKey(key_ps, 'q', 0x10);
  EXPECT_EQ(ReadKey(), 'q');
  EXPECT_GE(machine_.now_ps(), key_ps);
  // The wait moves in idle steps, so the key may be noticed up to one step late, plus the cost of
  // the call.
  EXPECT_LE(machine_.now_ps(), key_ps + Crt::kIdleStepPs + service_ps());
  // The timer went on meanwhile.
  EXPECT_GE(machine_.bios().tick_count(), 786521u + 4);
}

TEST_F(CrtKeysTest, SixteenthKeyIsDropped) {
  for (int i = 0; i < 16; ++i) {
    machine_.ScheduleKey(machine_.now_ps() + 1000, static_cast<uint8_t>('a' + i), 0x10);
  }
  // The keys fall due 1000 ps after they are scheduled, so 1 ms brings them all in before the
  // first read. The first fifteen, 'a' to 'o', are kept and 'p' is lost.
  Delay(1);
  std::string read;
  while (KeyPressed()) read += static_cast<char>(ReadKey());
  EXPECT_EQ(read, "abcdefghijklmno");
}

TEST(CrtRandomTest, DeterministicForAFixedTimeOfDay) {
  MachineConfig config;
  config.time_of_day_s = 12 * 3600;  // 11:59:59.98 by the tick count
  Machine machine(config);
  ScopedCurrentMachine current(machine);
  Randomize();
  // The seed is the time of day, one byte each for hour, minute, second and hundredths from the
  // top: 0Bh, 3Bh, 3Bh, 62h is 11, 59, 59, 98.
  EXPECT_EQ(machine.crt().rand_seed(), 0x0B3B3B62u);
  const uint16_t ranges[] = {100, 320, 3, 65535, 1};
  const uint16_t expected[] = {67, 309, 2, 57113, 0};
  for (size_t i = 0; i < std::size(ranges); ++i) EXPECT_EQ(Random(ranges[i]), expected[i]) << i;
  EXPECT_EQ(Random(0), 0);
}

TEST(CrtRandomTest, StaysInRange) {
  Machine machine(MachineConfig{});
  ScopedCurrentMachine current(machine);
  Randomize();
  for (uint16_t range : {1, 2, 3, 7, 316, 320, 1000}) {
    std::vector<int> seen(range, 0);
    for (int i = 0; i < 4000; ++i) {
      const uint16_t value = Random(range);
      ASSERT_LT(value, range);
      ++seen[value];
    }
    // 4000 draws give each of 320 values about twelve hits, so a gap means a fault. With 1000
    // values the mean is four and some would be missed by chance.
    if (range <= 320) {
      for (uint16_t v = 0; v < range; ++v) EXPECT_GT(seen[v], 0) << range << ": " << v;
    }
  }
}

// Acknowledges the interrupt so that later ones can arrive, but does not call the BIOS handler, so
// the BIOS tick count stops.
void QuietTimerHandler() {
  Out8(Pic::kPortCommand, Pic::kEndOfInterrupt);
}

TEST(CrtRandomTest, SeedStandsStillWhileAProgramOwnsTheTimer) {
  Machine machine(MachineConfig{});
  ScopedCurrentMachine current(machine);
  Randomize();
  const uint32_t first = machine.crt().rand_seed();
  machine.Delay(kPsPerSecond);
  Randomize();
  EXPECT_NE(machine.crt().rand_seed(), first);
  const uint32_t second = machine.crt().rand_seed();
  // With the default handler one second was enough to change the seed. From here three seconds
  // pass without a BIOS tick, and Randomize must find the same time again.
  SetIntVec(8, &QuietTimerHandler);
  machine.Delay(3 * kPsPerSecond);
  Randomize();
  EXPECT_EQ(machine.crt().rand_seed(), second);
}

}  // namespace
}  // namespace pc
