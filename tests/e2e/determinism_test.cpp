// The whole show run headless is a function of its options alone: the same options give the
// same snapshots, WAV file and timeline byte for byte, whether the run has two cores or all
// of them, and a recording of the same seconds decodes to the same frames and sound.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/media_read.h"
#include "support/png_read.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;

constexpr int kTimeoutS = 600;
constexpr int kMaxCpus = 15;
constexpr double kModeXFps = 25'175'000.0 / (800.0 * 449.0);

fs::path FreshDir(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("quirn-determinism-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A started run and the CPUs it may use.
struct Child {
  pid_t pid = -1;
  int cpus = 0;
  fs::path err_file;
};

// Starts quirn on at most cpu_count of the CPUs this process may use (the child inherits
// the mask; this thread's own is put back at once).
Child StartOnCpus(int cpu_count, const std::vector<std::string>& arguments, const fs::path& dir) {
  cpu_set_t all;
  CPU_ZERO(&all);
  sched_getaffinity(0, sizeof all, &all);
  cpu_set_t some;
  CPU_ZERO(&some);
  Child child;
  for (int cpu = 0; cpu < CPU_SETSIZE && child.cpus < cpu_count; ++cpu) {
    if (!CPU_ISSET(cpu, &all)) continue;
    CPU_SET(cpu, &some);
    ++child.cpus;
  }
  child.err_file = dir / "stderr.txt";
  sched_setaffinity(0, sizeof some, &some);
  child.pid = testing_support::StartProgram(QUIRN_BINARY, arguments, child.err_file);
  sched_setaffinity(0, sizeof all, &all);
  return child;
}

void ExpectExitsCleanly(const Child& child) {
  EXPECT_EQ(testing_support::WaitProgram(child.pid, kTimeoutS), 0)
      << testing_support::ReadErrFile(child.err_file);
}

int AllCpus() {
  return std::min(kMaxCpus, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

std::vector<std::string> SortedNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Determinism, TheWholeShowRepeatsByteForByteOnAnyNumberOfCores) {
  struct Run {
    const char* name;
    int cpus;
  };
  const Run kRuns[] = {{"first", AllCpus()}, {"again", AllCpus()}, {"two-cores", 2}};
  std::vector<fs::path> dirs;
  std::vector<Child> children;
  for (const Run& run : kRuns) {
    const fs::path dir = FreshDir(run.name);
    // Keys skip ahead twice; the clock is read at start-up and by the closing screen.
    children.push_back(
        StartOnCpus(run.cpus,
                    {"--headless", "--frames", (dir / "frames").string(), "--every", "197", "--wav",
                     (dir / "show.wav").string(), "--timeline", (dir / "run.json").string(),
                     "--clock", "23:59:30", "--keys", "35.5,120"},
                    dir));
    dirs.push_back(dir);
  }
  for (const Child& child : children) ExpectExitsCleanly(child);
  if (HasFailure()) return;

  const std::vector<std::string> frames = SortedNames(dirs[0] / "frames");
  // The show is well over three minutes of 70 Hz frames, less what the keys skipped.
  EXPECT_GE(frames.size(), 50u);
  const std::vector<uint8_t> wav = ReadFileBytes((dirs[0] / "show.wav").string());
  const std::vector<uint8_t> timeline = ReadFileBytes((dirs[0] / "run.json").string());
  EXPECT_GT(wav.size(), 100u * 48'000 * 4);
  const std::string json(timeline.begin(), timeline.end());
  EXPECT_NE(json.find("\"exit_code\":0"), std::string::npos) << json;
  EXPECT_NE(json.find("\"keys_read\":1"), std::string::npos) << json;

  for (size_t i = 1; i < dirs.size(); ++i) {
    SCOPED_TRACE(std::string(kRuns[i].name) + " on " + std::to_string(children[i].cpus) +
                 " CPUs against " + std::to_string(children[0].cpus));
    ASSERT_EQ(SortedNames(dirs[i] / "frames"), frames);
    for (const std::string& name : frames) {
      EXPECT_EQ(ReadFileBytes((dirs[i] / "frames" / name).string()),
                ReadFileBytes((dirs[0] / "frames" / name).string()))
          << name;
    }
    EXPECT_TRUE(ReadFileBytes((dirs[i] / "show.wav").string()) == wav);
    EXPECT_EQ(ReadFileBytes((dirs[i] / "run.json").string()), timeline);
  }
  for (const fs::path& dir : dirs) fs::remove_all(dir);
}

TEST(Determinism, ARecordingDecodesToTheSameFramesAndSound) {
  // The encoder has a thread of its own, and the codec threads of its own: squeezed onto
  // two cores or spread over all, the file holds the same pictures and samples.
  constexpr double kSeconds = 3;
  const int kCpus[] = {AllCpus(), 2};
  std::vector<fs::path> dirs;
  std::vector<Child> children;
  for (int cpus : kCpus) {
    const fs::path dir =
        FreshDir("record-" + std::to_string(cpus) + "-" + std::to_string(children.size()));
    children.push_back(StartOnCpus(cpus,
                                   {"--headless", "--until", "3", "--record-size", "640x480",
                                    "--record", (dir / "show.mkv").string()},
                                   dir));
    dirs.push_back(dir);
  }
  for (const Child& child : children) ExpectExitsCleanly(child);
  if (HasFailure()) return;

  using testing_support::DecodeMedia;
  using testing_support::Pixels;
  const testing_support::DecodedMedia first =
      DecodeMedia((dirs[0] / "show.mkv").string(), Pixels::kHash);
  const testing_support::DecodedMedia second =
      DecodeMedia((dirs[1] / "show.mkv").string(), Pixels::kHash);
  ASSERT_TRUE(first.ok) << first.error;
  ASSERT_TRUE(second.ok) << second.error;
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(std::ceil(kSeconds * kModeXFps)));
  ASSERT_EQ(second.frames.size(), first.frames.size());
  // Frames that differ from each other: the hashes are the pictures', not a constant.
  size_t changes = 0;
  for (size_t i = 0; i < first.frames.size(); ++i) {
    EXPECT_EQ(second.frames[i].hash, first.frames[i].hash) << "frame " << i;
    EXPECT_EQ(second.frames[i].time_s, first.frames[i].time_s) << "frame " << i;
    if (i > 0) changes += first.frames[i].hash != first.frames[i - 1].hash;
  }
  EXPECT_GT(changes, 10u);
  EXPECT_GT(first.audio_frames(), 0u);
  EXPECT_TRUE(second.audio == first.audio);
  for (const fs::path& dir : dirs) fs::remove_all(dir);
}

}  // namespace
