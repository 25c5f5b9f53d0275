// quirn-modplay as a user runs it: the tracker view on a terminal (through a pseudo-terminal)
// with its keys, plain output off a terminal, stop signals and size limits that leave the
// previous output files as they were, and text files refused before anything plays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kModplay = fs::path(QUIRN_BUILD_DIR) / "quirn-modplay";
const fs::path kModule = fs::path(QUIRN_SOURCE_DIR) / "tests/data/mods/micromod/Strange.mod";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class ModplaySessionTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kModplay)) << "quirn-modplay is not built";
    ASSERT_TRUE(fs::exists(kModule)) << "missing test module " << kModule;
    dir_ = fs::temp_directory_path() / ("quirn-modplay-session-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
    // Real-time play without a sound card: the dummy device consumes at the real rate.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    fs::remove_all(dir_);
  }
  fs::path Out(const std::string& name) const { return dir_ / "out" / name; }
  // out/ holds only old.wav and old.tsv with their old contents.
  void PutPreviousFiles() {
    std::ofstream(Out("old.wav")) << "previous wav";
    std::ofstream(Out("old.tsv")) << "previous ticks";
  }
  void ExpectPreviousFilesAlone() {
    EXPECT_EQ(ReadText(Out("old.wav")), "previous wav");
    EXPECT_EQ(ReadText(Out("old.tsv")), "previous ticks");
    EXPECT_EQ(FilesIn(dir_ / "out"), (std::vector<std::string>{"old.tsv", "old.wav"}));
  }
  fs::path dir_;
};

// Output from the pseudo-terminal's master side until it holds text (or the time is up).
bool ReadUntil(int fd, std::string& seen, const std::string& text, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  const size_t from = seen.size();
  while (Clock::now() < deadline) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      seen.append(buffer, static_cast<size_t>(n));
      if (seen.find(text, from) != std::string::npos) return true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return false;
}

// On a terminal: the playing pattern with notes, samples and effects, the playing row in
// reverse video, the keys: Right goes to the next order, Space pauses, q quits at once.
TEST_F(ModplaySessionTest, TheTerminalShowsThePatternAndTakesItsKeys) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(kModplay.c_str(), "quirn-modplay", kModule.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  fcntl(master, F_SETFL, O_NONBLOCK);
  std::string seen;
  const auto limit = std::chrono::seconds(10);
  EXPECT_TRUE(ReadUntil(master, seen, "order   0/5", limit)) << seen;
  // The first row of the first pattern (as a tracker prints it) and the highlighted row.
  EXPECT_TRUE(ReadUntil(master, seen, "|B-3 01 ... |B-3 01 902 |", limit)) << seen;
  EXPECT_TRUE(ReadUntil(master, seen, "\x1b[7m", limit));
  EXPECT_TRUE(ReadUntil(master, seen, "Space pause  Left/Right order  q quit", limit));
  ASSERT_EQ(write(master, "\x1b[C", 3), 3);
  EXPECT_TRUE(ReadUntil(master, seen, "order   1/5", limit)) << seen.substr(seen.size() - 400);
  ASSERT_EQ(write(master, " ", 1), 1);
  EXPECT_TRUE(ReadUntil(master, seen, "[paused]", limit));
  const auto quit_at = Clock::now();
  ASSERT_EQ(write(master, "q", 1), 1);
  EXPECT_EQ(testing_support::WaitProgram(pid, 10), 0);
  EXPECT_LT(Clock::now() - quit_at, std::chrono::seconds(2));
  // The terminal is given back: the alternate screen is left and the cursor shown.
  ReadUntil(master, seen, "\x1b[?1049l", std::chrono::seconds(1));
  EXPECT_NE(seen.find("\x1b[?25h\x1b[?1049l"), std::string::npos);
  close(master);
}

// Off a terminal, playing writes the summary and nothing else: no progress line, no
// carriage returns, no escape sequences in a log.
TEST_F(ModplaySessionTest, OffATerminalTheOutputIsPlain) {
  std::string output;
  ASSERT_EQ(testing_support::RunCapturingOutput(
                kModplay.string() + " --seconds 0.5 " + kModule.string() + " </dev/null", output),
            0)
      << output;
  EXPECT_EQ(output, kModule.string() +
                        "\n  title: Strange...(MDC 2014)\n  layout: M.K., 4 channels, 2 of 31 "
                        "samples\n");
}

// Each stop signal, while rendering and while playing in real time: the run stops at once
// with 128 + the signal, and the previous files are untouched with nothing beside them.
TEST_F(ModplaySessionTest, StopSignalsLeaveThePreviousFiles) {
  struct Case {
    int signal_number;
    bool to_file;
  };
  const Case kCases[] = {{SIGINT, true},  {SIGTERM, true},  {SIGHUP, true},
                         {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "signal " << c.signal_number << (c.to_file ? " to a file" : " playing"));
    PutPreviousFiles();
    std::vector<std::string> arguments{kModule.string(), "--ticks", Out("old.tsv").string()};
    if (c.to_file) {
      // Long enough that the signal comes mid-run.
      arguments.insert(arguments.end(), {"--seconds", "3000", "--wav", Out("old.wav").string()});
    }
    const pid_t pid = testing_support::StartProgram(kModplay, arguments, dir_ / "err.txt");
    // The run has begun (its handlers in place) once its temporary ticks file exists.
    const auto started = [this] {
      for (const std::string& name : FilesIn(dir_ / "out")) {
        if (name.starts_with(".old.tsv.partial-")) return true;
      }
      return false;
    };
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    while (!started() && Clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(started()) << testing_support::ReadErrFile(dir_ / "err.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto sent_at = Clock::now();
    kill(pid, c.signal_number);
    EXPECT_EQ(testing_support::WaitProgram(pid, 20), 128 + c.signal_number)
        << testing_support::ReadErrFile(dir_ / "err.txt");
    EXPECT_LT(Clock::now() - sent_at, std::chrono::seconds(2));
    ExpectPreviousFilesAlone();
  }
}

// A file-size limit is a write error like any other (the program itself ignores SIGXFSZ):
// one line naming the file, exit 1, the previous file kept.
TEST_F(ModplaySessionTest, ASizeLimitIsAWriteError) {
  PutPreviousFiles();
  std::string output;
  EXPECT_EQ(
      testing_support::RunCapturingOutput(
          "(ulimit -f 200; exec " + kModplay.string() + " " + kModule.string() +
              " --seconds 20 --wav " + Out("old.wav").string() + " 2>&1 >/dev/null </dev/null)",
          output),
      1);
  EXPECT_EQ(output,
            "quirn-modplay: " + Out("old.wav").string() + ": cannot write: File too large\n");
  ExpectPreviousFilesAlone();
}

// Targets that must not be replaced are refused before anything plays (one line, exit 1,
// nothing left beside them); a link is followed and the file it names replaced, the link
// kept; the two outputs on one file are refused.
TEST_F(ModplaySessionTest, OutputTargetsAreCheckedFirst) {
  PutPreviousFiles();
  ASSERT_EQ(mkfifo(Out("fifo").c_str(), 0644), 0);
  fs::create_directory(Out("folder"));
  struct Case {
    std::vector<std::string> outputs;
    std::string error_end;  // of the one line
  };
  const Case kCases[] = {
      {{"--wav", Out("fifo").string()}, "\n"},
      {{"--wav", Out("folder").string()}, "\n"},
      {{"--wav", "/dev/null"}, "\n"},
      {{"--ticks", Out("fifo").string()}, "\n"},
      {{"--wav", Out("old.wav").string(), "--ticks", Out("old.wav").string()},
       "quirn-modplay: --wav and --ticks name the same file\n"},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> arguments{kModule.string(), "--seconds", "1"};
    arguments.insert(arguments.end(), c.outputs.begin(), c.outputs.end());
    SCOPED_TRACE(arguments.back());
    const testing_support::Outcome outcome =
        testing_support::RunProgram(kModplay, arguments, dir_ / "err.txt", 30);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with(c.error_end)) << outcome.err;
    EXPECT_EQ(FilesIn(dir_ / "out"),
              (std::vector<std::string>{"fifo", "folder", "old.tsv", "old.wav"}));
  }
  EXPECT_EQ(ReadText(Out("old.wav")), "previous wav");
  fs::remove(Out("fifo"));
  fs::remove(Out("folder"));
  // Through a link: the file it names gets the new WAV, the link stays a link.
  fs::create_symlink(Out("old.wav"), Out("link.wav"));
  const testing_support::Outcome linked = testing_support::RunProgram(
      kModplay, {kModule.string(), "--seconds", "1", "--wav", Out("link.wav").string()},
      dir_ / "err.txt", 30);
  EXPECT_EQ(linked.exit_code, 0) << linked.err;
  EXPECT_TRUE(fs::is_symlink(Out("link.wav")));
  EXPECT_EQ(ReadText(Out("old.wav")).substr(0, 4), "RIFF");
  EXPECT_EQ(FilesIn(dir_ / "out"), (std::vector<std::string>{"link.wav", "old.tsv", "old.wav"}));
}

// Text of every kind is refused as not a module (without a signature, a 15-sample module
// has finetune and volume bytes that text cannot have).
TEST_F(ModplaySessionTest, TextIsNotAModule) {
  std::string prose;
  while (prose.size() < 200'000) prose += "The quick brown fox jumps over the lazy dog.\n";
  std::string numbers;
  for (int i = 0; numbers.size() < 50'000; ++i)
    numbers += std::to_string(i) + "\t" + std::to_string(i * 7 % 13) + "\n";
  const std::string kTexts[] = {prose, numbers, std::string(5000, '\n'), std::string(9000, ' ')};
  for (const std::string& text : kTexts) {
    std::ofstream(dir_ / "text.mod") << text;
    const testing_support::Outcome outcome = testing_support::RunProgram(
        kModplay, {(dir_ / "text.mod").string(), "--wav", Out("old.wav").string()},
        dir_ / "err.txt", 30);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.err, "quirn-modplay: " + (dir_ / "text.mod").string() + ": not a module\n");
  }
}

}  // namespace
