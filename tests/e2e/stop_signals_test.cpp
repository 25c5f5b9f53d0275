// The built program stopped while it records: SIGINT, SIGTERM and SIGHUP end the run with
// 128 + the signal, one line per file not written and nothing left in the directory; the
// terminal it draws its progress on hanging up stops it the same way; and a terminal or
// pipe that goes away without a hang-up costs the run nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadErrFile;
using testing_support::WaitProgram;

constexpr int kTimeoutS = 300;
// WAV data well past the header: the run is under way, not starting.
constexpr uintmax_t kUnderWayBytes = 64 * 1024;

fs::path FreshDir(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("quirn-stop-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Waits until a file of dir whose name starts with prefix holds more than min_bytes (the
// outputs are written under unique temporary names ".NAME.partial-XXXXXX"); false (the
// child reaped, or killed past the deadline) if the child ends first.
bool WaitForFile(const fs::path& dir, const std::string& prefix, uintmax_t min_bytes, pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutS);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(dir, code)) {
      if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
      const uintmax_t size = fs::file_size(entry.path(), code);
      if (!code && size > min_bytes) return true;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return false;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

// Every file of dir except the child's stderr.
std::vector<std::string> Outputs(const fs::path& dir) {
  std::vector<std::string> names = Names(dir);
  std::erase(names, "stderr.txt");
  return names;
}

TEST(StopSignals, ASignalDuringARunLeavesNoFileAndSaysSo) {
  struct Case {
    const char* name;
    int signal;
    std::vector<std::string> outputs;  // options that name a file, with the file's name
    const char* wait_for;              // appears (and grows) once the run is under way
  };
  const Case kCases[] = {
      {"SIGINT while recording", SIGINT, {"--record", "show.mkv"}, ".show.mkv.partial-"},
      {"SIGTERM while recording", SIGTERM, {"--record", "show.mkv"}, ".show.mkv.partial-"},
      {"SIGHUP with a WAV file and a timeline",
       SIGHUP,
       {"--wav", "show.wav", "--timeline", "run.json"},
       ".show.wav.partial-"},
      {"SIGINT with a WAV file", SIGINT, {"--wav", "show.wav"}, ".show.wav.partial-"},
  };
  // One after the other: a run that is not watched soon enough ends by itself.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = FreshDir("signal");
    std::vector<std::string> arguments{"--headless"};
    std::string expected;
    for (size_t i = 0; i < c.outputs.size(); i += 2) {
      const fs::path file = dir / c.outputs[i + 1];
      arguments.push_back(c.outputs[i]);
      arguments.push_back(file.string());
      expected += "quirn: interrupted; " + file.string() + " not written\n";
    }
    const pid_t child = testing_support::StartProgram(QUIRN_BINARY, arguments, dir / "stderr.txt");
    ASSERT_TRUE(
        WaitForFile(dir, c.wait_for, c.outputs[0] == "--record" ? 0 : kUnderWayBytes, child))
        << ReadErrFile(dir / "stderr.txt");
    kill(child, c.signal);
    EXPECT_EQ(WaitProgram(child, kTimeoutS), 128 + c.signal);
    EXPECT_EQ(ReadErrFile(dir / "stderr.txt"), expected);
    EXPECT_EQ(Outputs(dir), std::vector<std::string>{});
    fs::remove_all(dir);
  }
}

// A pseudo-terminal for a child's stderr: the master stays here; closing it is the
// terminal going away.
struct Terminal {
  int master = -1;
  std::string slave;

  bool Open() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    slave = ptsname(master);
    return true;
  }
  void Close() {
    if (master >= 0) close(master);
    master = -1;
  }
};

// Starts quirn with stdin and stdout on /dev/null and stderr on the terminal's slave; as
// the controlling terminal of a session of its own (so a hang-up signals it), or not.
pid_t StartOnTerminal(const Terminal& terminal, bool controlling,
                      const std::vector<std::string>& arguments) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setsid();
  const int null_fd = open("/dev/null", O_RDWR);
  const int tty_fd = open(terminal.slave.c_str(), O_RDWR | (controlling ? 0 : O_NOCTTY));
  if (controlling) ioctl(tty_fd, TIOCSCTTY, 0);
  close(terminal.master);
  dup2(null_fd, 0);
  dup2(null_fd, 1);
  dup2(tty_fd, 2);
  std::vector<std::string> copies = arguments;
  std::string name = QUIRN_BINARY;
  std::vector<char*> argv{name.data()};
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execv(name.c_str(), argv.data());
  _exit(127);
}

// A second signal right after the first ends the program at once, by the signal, and the
// files it was writing go with it: no temporary is left, and the previous WAV stays.
TEST(StopSignals, ASecondSignalEndsAtOnceAndLeavesNoTemporary) {
  const fs::path dir = FreshDir("twice");
  const fs::path wav = dir / "show.wav";
  { std::ofstream(wav) << "previous"; }
  const pid_t child = testing_support::StartProgram(
      QUIRN_BINARY, {"--headless", "--wav", wav.string(), "--record", (dir / "show.mkv").string()},
      dir / "stderr.txt");
  ASSERT_TRUE(WaitForFile(dir, ".show.wav.partial-", kUnderWayBytes, child));
  kill(child, SIGINT);
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  // Either the run stopped at the first signal's frame boundary before the second came
  // (exit 130), or the second ended it (killed by SIGINT); both leave only the old WAV.
  EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 130) ||
              (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT))
      << status;
  EXPECT_EQ(Outputs(dir), std::vector<std::string>{"show.wav"});
  std::ifstream in(wav);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "previous");
  fs::remove_all(dir);
}

TEST(StopSignals, AHangUpOfTheProgressTerminalStopsTheRun) {
  const fs::path dir = FreshDir("hangup");
  Terminal terminal;
  ASSERT_TRUE(terminal.Open());
  const fs::path wav = dir / "show.wav";
  const pid_t child = StartOnTerminal(terminal, true, {"--headless", "--wav", wav.string()});
  ASSERT_TRUE(WaitForFile(dir, ".show.wav.partial-", kUnderWayBytes, child));
  terminal.Close();
  EXPECT_EQ(WaitProgram(child, kTimeoutS), 128 + SIGHUP);
  EXPECT_EQ(Names(dir), std::vector<std::string>{});
  fs::remove_all(dir);
}

TEST(StopSignals, ATerminalOrPipeThatGoesAwayWithoutAHangUpCostsTheRunNothing) {
  // The whole show, so that the progress line is still drawing when its terminal is gone.
  const fs::path dir = FreshDir("gone");
  Terminal terminal;
  ASSERT_TRUE(terminal.Open());
  const fs::path wav = dir / "show.wav";
  const fs::path timeline = dir / "run.json";
  const pid_t child = StartOnTerminal(
      terminal, false, {"--headless", "--wav", wav.string(), "--timeline", timeline.string()});
  ASSERT_TRUE(WaitForFile(dir, ".show.wav.partial-", kUnderWayBytes, child));
  terminal.Close();
  EXPECT_EQ(WaitProgram(child, kTimeoutS), 0);
  std::error_code code;
  // The show's length of sound (over three minutes at 48 kHz, 4 bytes a frame).
  EXPECT_GT(fs::file_size(wav, code), 180u * 48'000 * 4);
  EXPECT_GT(fs::file_size(timeline, code), 0u);

  // stderr a pipe whose reader has gone: the notes at the end of the run (snapshot times
  // that lie before the part watched from) meet EPIPE, not a SIGPIPE that kills.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t piped = fork();
  if (piped == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(fds[1], 2);
    close(fds[0]);
    // SIGPIPE as a shell leaves it for a command it starts: the default.
    signal(SIGPIPE, SIG_DFL);
    const std::string frames = (dir / "shots").string();
    execl(QUIRN_BINARY, QUIRN_BINARY, "--headless", "--from", "2", "--until", "12", "--frames",
          frames.c_str(), "--at", "1,11.5", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(WaitProgram(piped, kTimeoutS), 0);
  EXPECT_TRUE(fs::exists(dir / "shots" / "at-11.500.png"));
  fs::remove_all(dir);
}

}  // namespace
