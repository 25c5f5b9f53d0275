// The window session as a viewer meets it, on an X server of its own with SDL's dummy or
// disk sound device (both play at about real time): F12 saves numbered screenshots while
// Pause and Tab steer the machine, and none of them reaches the demo; a sound device that
// fails mid-run hands the pace to the wall clock; no device at all, a pause and a stop
// signal end cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/png_read.h"
#include "support/run_program.h"
#include "support/virtual_display.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadErrFile;
using testing_support::StartProgram;
using testing_support::WaitProgram;

class WindowSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.Start()) GTEST_SKIP() << "no Xvfb";
    dir_ = fs::temp_directory_path() / ("quirn-window-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
  }

  // Starts quirn in the test's directory with the given sound driver.
  pid_t Start(const std::string& audio_driver, const std::vector<std::string>& arguments,
              rlim_t file_limit_bytes = 0) {
    setenv("SDL_AUDIODRIVER", audio_driver.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (dir_ / "sound.raw").c_str(), 1);
    const fs::path here = fs::current_path();
    fs::current_path(dir_);
    const pid_t pid = StartProgram(QUIRN_BINARY, arguments, dir_ / "err.txt", file_limit_bytes);
    fs::current_path(here);
    return pid;
  }

  // xdotool keys to quirn's window, retried while the window is being remade at start.
  static bool Keys(const std::string& keys) { return testing_support::SendKeysToQuirn(keys); }

  // A key of the demo's own on the end screen ends the window; the program is reaped and
  // its exit code returned (-1: still running or killed). xdotool may report the window
  // gone under it as the key lands, so its status alone does not decide: a key that was not
  // sent leaves the program running, which shows after a short wait instead of a long one.
  static int EndWithKey(pid_t pid, const std::string& key) {
    const std::string command =
        "timeout 20 xdotool search --onlyvisible --class quirn windowfocus --sync key " + key +
        " >/dev/null 2>&1";
    const bool sent = std::system(command.c_str()) == 0;
    return WaitProgram(pid, sent ? 20 : 3);
  }

  // Waits until quirn has written at least count lines to its stderr; false at once if it
  // ended, or after timeout_s.
  bool WaitForErrLines(pid_t pid, size_t count, int timeout_s) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    for (;;) {
      const std::string err = ReadErrFile(dir_ / "err.txt");
      if (static_cast<size_t>(std::count(err.begin(), err.end(), '\n')) >= count) return true;
      if (Ended(pid) || std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Whether the child has exited; it is looked at, not reaped (WaitProgram does that).
  static bool Ended(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
  }

  // Waits for the show's end: the timeline is written when the machine has stopped. False
  // at once if the program ended without writing it.
  bool WaitForTimeline(pid_t pid, int timeout_s) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    while (!fs::exists(dir_ / "t.json")) {
      if (Ended(pid)) return fs::exists(dir_ / "t.json");
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  std::string Timeline() const {
    std::ifstream in(dir_ / "t.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testing_support::VirtualDisplay display_;
  fs::path dir_;
};

TEST_F(WindowSessionTest, HostKeysSaveScreenshotsAndSteerTheMachineButNeverReachTheDemo) {
  // Someone else's picture under the first name.
  std::ofstream(dir_ / "quirn-0001.png") << "not ours";
  // The worm part polls the keyboard: a key that reached the demo would end it at once.
  const pid_t pid = Start("dummy", {"--from", "5", "--until", "44", "--timeline", "t.json"});
  // The first picture comes once the seek is done: F12 until one is saved. Each press is
  // answered with one line (no picture yet, or saved once written) before the next is sent,
  // so that no second screenshot is on its way when the first lands.
  for (size_t answered = 0; ReadErrFile(dir_ / "err.txt").find("saved") == std::string::npos;) {
    ASSERT_LT(answered, 100u) << ReadErrFile(dir_ / "err.txt");
    ASSERT_TRUE(Keys("key F12"));
    ASSERT_TRUE(WaitForErrLines(pid, ++answered, 30)) << ReadErrFile(dir_ / "err.txt");
  }
  ASSERT_TRUE(Keys("key Pause sleep 0.3 key Pause F12 keydown Tab sleep 0.5 keyup Tab"));
  ASSERT_TRUE(WaitForTimeline(pid, 30));
  // The end screen waits for a key; one of the demo's own ends the window.
  EXPECT_EQ(EndWithKey(pid, "space"), 0);
  std::string err = ReadErrFile(dir_ / "err.txt");
  const std::string early = "quirn: cannot save a screenshot: no picture yet\n";
  while (err.rfind(early, 0) == 0) err.erase(0, early.size());
  EXPECT_EQ(err, "quirn: saved quirn-0002.png\nquirn: saved quirn-0003.png\n");
  EXPECT_EQ(fs::file_size(dir_ / "quirn-0001.png"), 8u);
  for (const char* name : {"quirn-0002.png", "quirn-0003.png"}) {
    testing_support::RgbImage image;
    ASSERT_TRUE(testing_support::ReadPng((dir_ / name).string(), image)) << name;
    EXPECT_EQ(image.width, 1600);
    EXPECT_EQ(image.height, 1200);
  }
  const std::string timeline = Timeline();
  const size_t worm = timeline.find("\"WormPart\"");
  ASSERT_NE(worm, std::string::npos) << timeline;
  EXPECT_NE(timeline.find("\"keys_read\":0", worm), std::string::npos) << timeline;
  EXPECT_EQ(timeline.find("\"keys_read\":1"), std::string::npos) << timeline;
}

TEST_F(WindowSessionTest, ASoundDeviceThatFailsMidRunLeavesTheShowOnTheWallClock) {
  // The disk device writes the sound to a file; past half a second of it the write fails
  // and SDL reports the device gone.
  const pid_t pid = Start("disk", {"--until", "2.5", "--timeline", "t.json"}, 96'000);
  ASSERT_TRUE(WaitForTimeline(pid, 30));
  EXPECT_EQ(EndWithKey(pid, "space"), 0);
  EXPECT_EQ(ReadErrFile(dir_ / "err.txt"),
            "quirn: the sound device went away; going on without sound\n");
  EXPECT_NE(Timeline().find("\"end\":2.5"), std::string::npos) << Timeline();
}

TEST_F(WindowSessionTest, WithoutSoundAPausedShowEndsAtOnceOnAStopSignal) {
  const pid_t pid = Start("bogus", {});
  ASSERT_TRUE(Keys("sleep 0.5 key Pause sleep 0.3"));
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitProgram(pid, 10), 0);
  const std::string err = ReadErrFile(dir_ / "err.txt");
  EXPECT_EQ(err.rfind("quirn: no sound: ", 0), 0u) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

}  // namespace
