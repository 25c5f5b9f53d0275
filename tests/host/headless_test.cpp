// The built program run headless from the command line: exit codes, the files it writes,
// --help, bad options, and the start-up check of the program file; and the runner itself
// stopped by a signal.
#include "host/headless/headless.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/session/recorders.h"
#include "host/session/stop_signals.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  // The -1 stays only until RunCommand stores the real status; it differs from every code these
  // tests expect.
  int exit_code = -1;
  std::string output;  // stdout and stderr together
};

RunResult RunCommand(const std::string& program, const std::string& arguments) {
  RunResult result;
  // Program and arguments are joined by one space with no quoting, so a path containing a space
  // would not be kept together.
  result.exit_code = testing_support::RunCapturingOutput(program + " " + arguments, result.output);
  return result;
}

// Gives a path at which nothing exists yet: leftovers are removed, but the directory is not
// created. The process id in the name keeps test processes running at the same time out of each
// other's files.
fs::path FreshDir(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("quirn-host-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  return dir;
}

TEST(Headless, WritesTimelineAndSnapshots) {
  const fs::path dir = FreshDir("run");
  // Neither level exists beforehand, so the run has to create the missing parents itself.
  const fs::path shots = dir / "shots" / "nested";
  const RunResult run = RunCommand(QUIRN_BINARY, "--headless --machine instant --timeline " +
                                                     (dir / "run.json").string() + " --frames " +
                                                     shots.string() + " --at 0.25,1 --keys 0.1");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(fs::exists(shots / "at-0.250.png"));
  EXPECT_TRUE(fs::exists(shots / "at-1.000.png"));
  std::ifstream in(dir / "run.json");
  std::stringstream json;
  json << in.rdbuf();
  // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
  // test: 0 on a match, npos otherwise.
  EXPECT_EQ(json.str().rfind("{\"machine\":\"instant\",\"parts\":[", 0), 0u) << json.str();
  EXPECT_NE(json.str().find("\"exit_code\":0}"), std::string::npos) << json.str();
  fs::remove_all(dir);
}

TEST(Headless, HelpAndBadOptions) {
  const RunResult help = RunCommand(QUIRN_BINARY, "--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("--timeline FILE"), std::string::npos) << help.output;

  const RunResult bad = RunCommand(QUIRN_BINARY, "--headless --frames /tmp/x");
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_EQ(bad.output, "quirn: --frames needs --at T,... or --every N\n");
}

TEST(Headless, ProgramWithoutItsPicturesRefusesToStart) {
  // The linked image alone, before the picture store is appended.
  const fs::path image = fs::path(QUIRN_BUILD_DIR) / "quirn-image";
  ASSERT_TRUE(fs::exists(image));
  const RunResult run = RunCommand(image.string(), "--headless");
  EXPECT_EQ(run.exit_code, 1);
  const uintmax_t size = fs::file_size(image);
  // Both sizes follow from the image on disk: an image of 1000000 bytes would give "expected
  // 2554432" and "found 1000000". The path is made canonical because the message must match
  // character for character, even when the build directory is reached through a symbolic link.
  EXPECT_EQ(run.output, "quirn: " + fs::canonical(image).string() + ": expected " +
                            std::to_string(size + 1'554'432) + " bytes (" + std::to_string(size) +
                            "-byte program image and a 1554432-byte picture store), found " +
                            std::to_string(size) + "\n");
}

TEST(Headless, AStopSignalEndsTheRunAndLeavesNoFiles) {
  struct Case {
    int signal;
    int exit_code;
  };
  // Each exit code is 128 plus the signal number: SIGINT is 2, SIGTERM 15 and SIGHUP 1.
  const Case kCases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  // Has to come before the first raise, since the default action of these signals would end the
  // test process.
  host::InstallStopSignals();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.signal);
    const fs::path dir = FreshDir("stop");
    fs::create_directories(dir);
    host::Options options;
    options.headless = true;
    options.wav_file = dir / "show.wav";
    options.timeline_file = dir / "run.json";
    options.record_file = dir / "show.mkv";
    std::string error;
    ASSERT_TRUE(host::PrepareOutputs(options, error)) << error;
    // A previous WAV file, which the interrupted run must leave as it was.
    { std::ofstream(dir / "show.wav") << "previous"; }
    // Arrived before the run: it stops at its first frame boundary.
    std::raise(c.signal);
    ASSERT_TRUE(host::StopSignalled());
    EXPECT_EQ(host::StopSignalNumber(), c.signal);
    testing::internal::CaptureStderr();
    // Called in this process rather than through RunCommand, because the signal was raised here
    // and a child would not see it.
    EXPECT_EQ(host::RunHeadless(options, QUIRN_BINARY), c.exit_code);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quirn: interrupted; " + (dir / "show.mkv").string() + " not written\n" +
                  "quirn: interrupted; " + (dir / "show.wav").string() + " not written\n" +
                  "quirn: interrupted; " + (dir / "run.json").string() + " not written\n");
    // The one entry is the earlier WAV file, so a leftover partial or temporary file would fail
    // this too.
    ASSERT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    std::ifstream previous(dir / "show.wav");
    std::string text;
    previous >> text;
    EXPECT_EQ(text, "previous");
    // Without this the signal would still count as pending in the next case and in the plain run
    // after the loop.
    host::ResetStopSignal();
    EXPECT_FALSE(host::StopSignalled());
    fs::remove_all(dir);
  }
  // Forgotten, the signal no longer stops a run.
  host::Options options;
  options.headless = true;
  // 10^12 picoseconds, one second.
  options.until_ps = 1'000'000'000'000;
  EXPECT_EQ(host::RunHeadless(options, QUIRN_BINARY), 0);
}

}  // namespace
