// The machine thread's side of the window: pacing to the wall clock, frames out through
// the triple buffer, keys in at frame boundaries, pause and fast-forward at frame boundaries
// (with the sound muted and flushed), the stop, and that none of these change what a
// recording of the run contains.
#include "host/window/machine_thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "host/audio/audio_sinks.h"
#include "host/headless/headless.h"
#include "host/session/recorders.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/time.h"
#include "support/media_read.h"
#include "support/png_read.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using Clock = WallClockPacer::Clock;
using std::chrono::milliseconds;

TEST(WallClockPacer, VirtualTimeFollowsTheWallClockAndNeverRacesToCatchUp) {
  WallClockPacer pacer;
  const Clock::time_point start = Clock::now();
  pacer.Start(0, start);
  // On time or early: due when the virtual time has passed on the wall.
  EXPECT_EQ(pacer.DueAt(50 * pc::kPsPerMs, start), start + milliseconds(50));
  EXPECT_EQ(pacer.DueAt(50 * pc::kPsPerMs, start + milliseconds(120)), start + milliseconds(50));
  EXPECT_EQ(pacer.LateBy(50 * pc::kPsPerMs, start + milliseconds(120)), milliseconds(70));
  // Far behind: due now, and later times count from here.
  const Clock::time_point late = start + milliseconds(300);
  EXPECT_EQ(pacer.DueAt(100 * pc::kPsPerMs, late), late);
  EXPECT_EQ(pacer.DueAt(114 * pc::kPsPerMs, late), late + milliseconds(14));
}

class WindowLinkTest : public ::testing::Test {
 protected:
  WindowLinkTest() : machine_(pc::MachineConfig{}), link_(machine_, frames_, keys_, controls_) {
    link_.Start();
  }
  pc::Machine machine_;
  FrameBuffer frames_;
  KeyRing keys_;
  SessionControls controls_;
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

TEST_F(WindowLinkTest, FramesAreCopiedOutWholeAndAnnounced) {
  int announced = 0;
  link_.OnPublish([&] { ++announced; });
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
  EXPECT_EQ(announced, 1);
}

// The title names the part being shown: no status goes out before the window has the run's
// first picture (after a seek the picture before stays meanwhile), one each boundary after.
TEST_F(WindowLinkTest, TheStatusFollowsTheFirstPicture) {
  StatusBuffer status;
  link_.PublishStatus(&status);
  link_.OnFrameBoundary(0);
  link_.OnFrameBoundary(14 * pc::kPsPerMs);
  EXPECT_FALSE(status.Fetch());
  pc::Frame frame;
  frame.width = 1;
  frame.height = 1;
  frame.pixels = {7};
  link_.OnFrame(frame);
  link_.OnFrameBoundary(28 * pc::kPsPerMs);
  EXPECT_TRUE(status.Fetch());
  link_.OnFrameBoundary(42 * pc::kPsPerMs);  // no new picture: the status goes on
  EXPECT_TRUE(status.Fetch());
}

TEST_F(WindowLinkTest, StopAsksTheMachineToEndTheProgramAtTheBoundary) {
  controls_.RequestStop();
  keys_.Push(PcKey{'q', 0x10});
  link_.OnFrameBoundary(0);
  EXPECT_TRUE(machine_.stop_requested());
  EXPECT_EQ(machine_.keyboard().size(), 1u);
}

TEST_F(WindowLinkTest, PauseHoldsTheBoundaryUntilResumedAndAStopEndsItAtOnce) {
  controls_.SetPaused(true);
  std::atomic<int> passed{0};
  std::atomic<bool> again{false};
  std::thread machine([&] {
    link_.OnFrameBoundary(0);
    passed = 1;
    while (!again.load()) std::this_thread::yield();
    link_.OnFrameBoundary(0);
    passed = machine_.stop_requested() ? 3 : 2;
  });
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_EQ(passed.load(), 0);  // held at the first boundary
  controls_.SetPaused(false);
  while (passed.load() == 0) std::this_thread::yield();
  controls_.SetPaused(true);
  again = true;
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_EQ(passed.load(), 1);  // held at the second
  controls_.RequestStop();
  machine.join();
  EXPECT_EQ(passed.load(), 3);
}

TEST_F(WindowLinkTest, FastForwardIsUnpacedSampledAndSilentAndFlushesTheSound) {
  auto ring = std::make_unique<AudioRing>();
  Playout playout;
  playout.Start(SteadyNowNs());
  AudioFeed feed(*ring, &playout, 64);
  link_.UseAudio(&feed, &playout, SplitAudioLatency(40));
  const std::vector<int16_t> tone(2 * 480, 8000);
  feed.OnAudio(pc::AudioBlock{48'000, 0, tone.data(), 480});
  const size_t queued = ring->size();
  ASSERT_GT(queued, 0u);

  controls_.SetFastForward(true);
  // An hour ahead of the wall clock, and still no wait.
  link_.OnFrameBoundary(3600 * pc::kPsPerSecond);
  EXPECT_TRUE(feed.muted());
  feed.OnAudio(pc::AudioBlock{48'000, 0, tone.data(), 480});
  EXPECT_EQ(ring->size(), queued);  // nothing more queued
  // The callback drops what was queued before the flush.
  StereoFrame out[1024];
  playout.Fill(*ring, out, 1024, SteadyNowNs());
  EXPECT_EQ(ring->size(), 0u);
  // Frames for the window: one now, then none until a display refresh has passed.
  EXPECT_TRUE(link_.WantsFrame(0, 0));
  EXPECT_FALSE(link_.WantsFrame(0, 0));

  controls_.SetFastForward(false);
  link_.OnFrameBoundary(3600 * pc::kPsPerSecond);  // re-anchored: due now
  EXPECT_FALSE(feed.muted());
}

TEST_F(WindowLinkTest, ALostDeviceHandsThePaceToTheWallClockAndSilencesTheFeed) {
  auto ring = std::make_unique<AudioRing>();
  Playout playout;
  playout.Start(SteadyNowNs());
  AudioFeed feed(*ring, &playout, 64);
  link_.UseAudio(&feed, &playout, SplitAudioLatency(40));
  EXPECT_TRUE(link_.paced_by_audio());
  controls_.SetAudioLost();
  link_.OnFrameBoundary(0);
  EXPECT_FALSE(link_.paced_by_audio());
  const std::vector<int16_t> tone(2 * 480, 8000);
  feed.OnAudio(pc::AudioBlock{48'000, 0, tone.data(), 480});
  EXPECT_EQ(feed.queued_frames(), 0u);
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

// A window run that is paused and fast-forwarded along the way records exactly what a
// headless run of the same options records: the viewer's controls never reach the machine.
TEST(MachineThread, PauseAndFastForwardLeaveTheRecordingAsAHeadlessRunMakesIt) {
  const fs::path dir = fs::temp_directory_path() / ("quirn-mt-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Options options;
  options.until_ps = 3 * pc::kPsPerSecond;  // the first module starts at 0.75 s
  options.record_size = RecordSize{false, 320, 240};
  options.gus_filter = true;
  options.clock_s = kHeadlessClockS;  // the window would take the host's time of day
  auto set_outputs = [&](const std::string& name) {
    options.record_file = dir / (name + ".mkv");
    options.wav_file = dir / (name + ".wav");
  };

  set_outputs("window");
  FrameBuffer frames;
  KeyRing keys;
  MachineThread thread(options, QUIRN_BINARY, frames, keys);
  thread.Start();
  // Paced for a while, paused, paced again, then fast-forward (with a pause inside it)
  // to the end.
  std::this_thread::sleep_for(milliseconds(150));
  thread.controls().SetPaused(true);
  std::this_thread::sleep_for(milliseconds(60));
  thread.controls().SetPaused(false);
  std::this_thread::sleep_for(milliseconds(100));
  thread.controls().SetFastForward(true);
  std::this_thread::sleep_for(milliseconds(5));
  thread.controls().SetPaused(true);
  std::this_thread::sleep_for(milliseconds(20));
  thread.controls().SetPaused(false);
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(60);
  while (!thread.finished() && Clock::now() < give_up) std::this_thread::sleep_for(milliseconds(5));
  ASSERT_TRUE(thread.finished());
  EXPECT_EQ(thread.exit_code(), 0);
  thread.Stop();  // joined: the machine (and the current-machine pointer) is gone

  set_outputs("headless");
  ASSERT_EQ(RunHeadless(options, QUIRN_BINARY), 0);

  EXPECT_EQ(testing_support::ReadFileBytes((dir / "window.wav").string()),
            testing_support::ReadFileBytes((dir / "headless.wav").string()));
  using testing_support::DecodeMedia;
  using testing_support::Pixels;
  const auto window = DecodeMedia((dir / "window.mkv").string(), Pixels::kHash);
  const auto headless = DecodeMedia((dir / "headless.mkv").string(), Pixels::kHash);
  ASSERT_TRUE(window.ok) << window.error;
  ASSERT_TRUE(headless.ok) << headless.error;
  ASSERT_GT(headless.frames.size(), 150u);
  ASSERT_EQ(window.frames.size(), headless.frames.size());
  for (size_t i = 0; i < window.frames.size(); ++i) {
    ASSERT_EQ(window.frames[i].hash, headless.frames[i].hash) << i;
    ASSERT_EQ(window.frames[i].time_s, headless.frames[i].time_s) << i;
  }
  EXPECT_EQ(window.audio, headless.audio);
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace host
