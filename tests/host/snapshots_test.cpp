// Snapshot selection on a synthetic frame sequence: the frame on screen at each time, the
// few frames asked for, every Nth frame, and times after the program ended.
#include "host/record/snapshots.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "pc/machine.h"
#include "pc/time.h"
#include "support/png_read.h"

namespace host {
namespace {

namespace fs = std::filesystem;
constexpr int64_t kPeriodPs = pc::kPsPerSecond / 70;  // about a 70 Hz frame
constexpr uint32_t kFinalScreen = 0xABCDEF;

fs::path FreshDir(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("quirn-snap-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Frame k fills its 4x2 pixels with the value k.
pc::Frame MakeFrame(uint64_t number) {
  pc::Frame frame;
  frame.width = 4;
  frame.height = 2;
  frame.pixels.assign(8, static_cast<uint32_t>(number));
  frame.start_ps = static_cast<int64_t>(number) * kPeriodPs;
  frame.end_ps = frame.start_ps + kPeriodPs;
  frame.number = number;
  return frame;
}

pc::Frame FinalScreen() {
  pc::Frame frame = MakeFrame(0);
  frame.pixels.assign(8, kFinalScreen);
  return frame;
}

// The VGA's side: ask at each frame start, hand over wanted frames, report each end.
// boundary_first puts the frame end's report before the frame.
std::set<uint64_t> RunFrames(SnapshotRecorder& recorder, uint64_t count, bool boundary_first) {
  std::set<uint64_t> rendered;
  for (uint64_t k = 0; k < count; ++k) {
    const pc::Frame frame = MakeFrame(k);
    const bool wanted = recorder.WantsFrame(frame.start_ps, frame.end_ps);
    if (wanted) rendered.insert(k);
    if (boundary_first) recorder.OnFrameBoundary(frame.end_ps);
    if (wanted) recorder.OnFrame(frame);
    if (!boundary_first) recorder.OnFrameBoundary(frame.end_ps);
  }
  return rendered;
}

uint32_t PixelOf(const fs::path& path) {
  testing_support::RgbImage image;
  if (!testing_support::ReadPng(path.string(), image)) return 0xFFFFFFFF;
  return image.pixels.at(0);
}

TEST(Snapshots, FileNames) {
  EXPECT_EQ(SnapshotRecorder::AtFileName(pc::kPsPerSecond / 2), "at-0.500.png");
  EXPECT_EQ(SnapshotRecorder::AtFileName(9 * pc::kPsPerSecond + 9 * pc::kPsPerSecond / 10),
            "at-9.900.png");
  EXPECT_EQ(SnapshotRecorder::AtFileName(0), "at-0.000.png");
  EXPECT_EQ(SnapshotRecorder::AtFileName(123 * pc::kPsPerSecond + pc::kPsPerMs / 2),
            "at-123.001.png");
  EXPECT_EQ(SnapshotRecorder::EveryFileName(70), "frame-000070.png");
  EXPECT_EQ(SnapshotRecorder::EveryFileName(1234567), "frame-1234567.png");
}

TEST(Snapshots, TheFrameOnScreenAtEachTime) {
  for (const bool boundary_first : {false, true}) {
    const fs::path dir = FreshDir(boundary_first ? "at-b" : "at-f");
    struct Case {
      int64_t at_ps;
      uint32_t frame;  // the newest frame complete at that time
    };
    const Case kCases[] = {
        {kPeriodPs, 0},  // frame 0 ends exactly then
        // Before any frame ended nothing was rendered that could be it: the screen as it
        // stands at the next frame end stands in.
        {kPeriodPs / 2, kFinalScreen},
        {5 * kPeriodPs + kPeriodPs / 2, 4},
        {pc::kPsPerSecond / 2, 34},  // frame 34 ends 25 ps before 0.5 s, frame 35 after
        {60 * kPeriodPs - 1, 58},
    };
    std::vector<int64_t> times;
    for (const Case& c : kCases) times.push_back(c.at_ps);
    SnapshotRecorder recorder(dir, times, 0, [] { return FinalScreen(); });
    const std::set<uint64_t> rendered = RunFrames(recorder, 100, boundary_first);
    recorder.Finish(100 * kPeriodPs);
    EXPECT_TRUE(recorder.errors().empty());
    EXPECT_EQ(recorder.written_count(), 5);
    // A handful of frames per shot, not all hundred.
    EXPECT_LE(rendered.size(), 4u * std::size(kCases));
    for (const Case& c : kCases) {
      EXPECT_EQ(PixelOf(dir / SnapshotRecorder::AtFileName(c.at_ps)), c.frame)
          << c.at_ps << (boundary_first ? " boundary first" : " frame first");
    }
    fs::remove_all(dir);
  }
}

TEST(Snapshots, ShotsAfterTheEndAreNotTaken) {
  const fs::path dir = FreshDir("end");
  const int64_t end_ps = 10 * kPeriodPs + kPeriodPs / 3;
  const int64_t before_end_ps = end_ps - 2 * pc::kPsPerMs;
  const int64_t after_end_ps = end_ps + pc::kPsPerMs;
  SnapshotRecorder recorder(
      dir, {9 * kPeriodPs + 10, before_end_ps, after_end_ps, 50 * pc::kPsPerSecond}, 0,
      [] { return FinalScreen(); });
  RunFrames(recorder, 10, false);
  recorder.Finish(end_ps);
  EXPECT_EQ(recorder.written_count(), 2);
  EXPECT_EQ(PixelOf(dir / SnapshotRecorder::AtFileName(9 * kPeriodPs + 10)), 8u);
  // Before the end but after the last boundary: the newest complete frame still counts.
  EXPECT_EQ(PixelOf(dir / SnapshotRecorder::AtFileName(before_end_ps)), 9u);
  // Times the run never reached: no file, one line each.
  EXPECT_FALSE(fs::exists(dir / SnapshotRecorder::AtFileName(after_end_ps)));
  EXPECT_FALSE(fs::exists(dir / SnapshotRecorder::AtFileName(50 * pc::kPsPerSecond)));
  ASSERT_EQ(recorder.warnings().size(), 2u);
  EXPECT_EQ(recorder.warnings()[1], "quirn: " + (dir / "at-50.000.png").string() +
                                        ": the run ended at 0.148 s, before this time: not taken");
  EXPECT_TRUE(recorder.errors().empty());
  fs::remove_all(dir);
}

TEST(Snapshots, TimesWithOneFileNameMakeOneSnapshot) {
  const fs::path dir = FreshDir("same-name");
  SnapshotRecorder recorder(dir, {kPeriodPs * 3, kPeriodPs * 3 + 1000}, 0, nullptr);
  RunFrames(recorder, 10, false);
  recorder.Finish(10 * kPeriodPs);
  EXPECT_EQ(recorder.written_count(), 1);
  EXPECT_EQ(PixelOf(dir / SnapshotRecorder::AtFileName(kPeriodPs * 3)), 2u);
  fs::remove_all(dir);
}

TEST(Snapshots, EveryNthFrame) {
  const fs::path dir = FreshDir("every");
  SnapshotRecorder recorder(dir, {}, 7, [] { return FinalScreen(); });
  const std::set<uint64_t> rendered = RunFrames(recorder, 30, false);
  recorder.Finish(30 * kPeriodPs);
  EXPECT_EQ(rendered, (std::set<uint64_t>{0, 7, 14, 21, 28}));
  EXPECT_EQ(PixelOf(dir / "frame-000000.png"), 0u);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  EXPECT_EQ(names,
            (std::set<std::string>{"frame-000000.png", "frame-000007.png", "frame-000014.png",
                                   "frame-000021.png", "frame-000028.png"}));
  EXPECT_EQ(PixelOf(dir / "frame-000014.png"), 14u);
  fs::remove_all(dir);
}

TEST(Snapshots, TheFirstFileThatCannotBeWrittenStopsTheRun) {
  pc::Machine machine(pc::MachineConfig{});
  pc::ScopedCurrentMachine current(machine);
  SnapshotRecorder recorder("/nonexistent/quirn-shots", {5 * kPeriodPs, 6 * kPeriodPs}, 1, nullptr);
  RunFrames(recorder, 8, false);
  // The machine is asked to end the program (exit code 1) at its next foreground access.
  EXPECT_TRUE(machine.stop_requested());
  try {
    machine.Delay(pc::kPsPerMs);
    ADD_FAILURE() << "the stop request was not honoured";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.exit_code, 1);
  }
  recorder.Finish(8 * kPeriodPs);
  ASSERT_EQ(recorder.errors().size(), 1u);
  EXPECT_EQ(recorder.written_count(), 0);
  EXPECT_EQ(recorder.errors()[0].rfind("quirn: /nonexistent/quirn-shots/frame-000000.png: ", 0), 0u)
      << recorder.errors()[0];
}

}  // namespace
}  // namespace host
