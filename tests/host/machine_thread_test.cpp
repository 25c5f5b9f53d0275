// The machine thread's side of the window: pacing to the wall clock, frames out through
// the triple buffer, keys in at frame boundaries, and the stop at a frame boundary.
#include "host/machine_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/time.h"

namespace host {
namespace {

using Clock = WallClockPacer::Clock;
using std::chrono::milliseconds;

TEST(WallClockPacer, VirtualTimeFollowsTheWallClockAndNeverRacesToCatchUp) {
  WallClockPacer pacer;
  const Clock::time_point start = Clock::now();
  pacer.Start(0, start);
  // On time or early: due when the virtual time has passed on the wall.
  EXPECT_EQ(pacer.DueAt(50 * pc::kPsPerMs, start), start + milliseconds(50));
  EXPECT_EQ(pacer.DueAt(50 * pc::kPsPerMs, start + milliseconds(120)), start + milliseconds(50));
  // Far behind: due now, and later times count from here.
  const Clock::time_point late = start + milliseconds(300);
  EXPECT_EQ(pacer.DueAt(100 * pc::kPsPerMs, late), late);
  EXPECT_EQ(pacer.DueAt(114 * pc::kPsPerMs, late), late + milliseconds(14));
}

class WindowLinkTest : public ::testing::Test {
 protected:
  WindowLinkTest() : machine_(pc::MachineConfig{}), link_(machine_, frames_, keys_, stop_) {
    link_.Start();
  }
  pc::Machine machine_;
  FrameBuffer frames_;
  KeyRing keys_;
  std::atomic<bool> stop_{false};
  WindowLink link_;
};

TEST_F(WindowLinkTest, KeysReachTheBiosBufferAtTheFrameBoundary) {
  keys_.Push(PcKey{'a', 0x1E});
  keys_.Push(PcKey{0, 0x48});
  EXPECT_TRUE(machine_.keyboard().empty());
  link_.OnFrameBoundary(0);
  ASSERT_EQ(machine_.keyboard().size(), 2u);
  EXPECT_EQ(machine_.keyboard().Pop(), 0x1E61);
  EXPECT_EQ(machine_.keyboard().Pop(), 0x4800);
  EXPECT_EQ(keys_.size(), 0u);
}

TEST_F(WindowLinkTest, FramesAreCopiedOutWhole) {
  pc::Frame frame;
  frame.width = 3;
  frame.height = 2;
  frame.pixels = {1, 2, 3, 4, 5, 6};
  frame.number = 41;
  link_.OnFrame(frame);
  frame.pixels.assign(6, 9);  // the VGA reuses its frame for the next one
  ASSERT_TRUE(frames_.Fetch());
  EXPECT_EQ(frames_.front().number, 41u);
  EXPECT_EQ(frames_.front().pixels, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(WindowLinkTest, StopEndsTheProgramAtTheBoundary) {
  stop_ = true;
  keys_.Push(PcKey{'q', 0x10});
  EXPECT_THROW(link_.OnFrameBoundary(0), pc::ProgramExit);
  EXPECT_EQ(machine_.keyboard().size(), 1u);
}

TEST(MachineThread, RunsTheProgramAndStopsOnRequest) {
  Options options;
  FrameBuffer frames;
  KeyRing keys;
  MachineThread thread(options, "/nonexistent/quirn", frames, keys);
  thread.Start();
  // Frames arrive paced; the first one within a few frame periods.
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
  while (!frames.Fetch() && Clock::now() < give_up) std::this_thread::sleep_for(milliseconds(1));
  ASSERT_GT(frames.front().width, 0);
  EXPECT_FALSE(thread.finished());
  thread.Stop();
  EXPECT_TRUE(thread.finished());
  EXPECT_EQ(thread.exit_code(), 0);
}

}  // namespace
}  // namespace host
