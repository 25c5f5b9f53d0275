// An X server of its own for tests that open windows: starts Xvfb on a free display number
// (Xvfb picks it and writes it to a pipe), points DISPLAY at it for this process and its
// children, and stops it again. Without Xvfb on the machine, Start() returns false and the
// test should skip.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace testing_support {

class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  ~VirtualDisplay() { Stop(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Starts the server (1280x1024, 24-bit, GLX through Mesa) and sets DISPLAY. It never
  // resets: by default an X server resets when its last client leaves, and a client that
  // connects meanwhile (quirn starting while a test's xdotool has just looked for its
  // window) is turned away, so SDL finds no X11 display.
  bool Start() {
    if (pid_ > 0) return true;
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      // Xvfb's own chatter stays out of the test's output.
      freopen("/dev/null", "w", stderr);
      freopen("/dev/null", "w", stdout);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", "-noreset", "+extension", "GLX", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    pid_ = pid;
    if (number.empty()) {
      Stop();
      return false;
    }
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    return true;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Sends xdotool keys to quirn's window (the only one on the display), focused first. At start
// the window can be made twice (a software GL is found and the window remade without it), so a
// try that found the first one and lost it is tried again. True when xdotool succeeded.
inline bool SendKeysToQuirn(const std::string& keys) {
  const std::string command =
      "timeout 20 xdotool search --sync --onlyvisible --class quirn windowfocus --sync " + keys +
      " >/dev/null 2>&1";
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (std::system(command.c_str()) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return false;
}

// Sends keys that close quirn's window, once: xdotool may report the window gone under it
// as the key lands, and a second try would find no window, so its status alone does not
// decide. True when it reported success; the caller waits for the program to end either way
// (briefly when this is false).
inline bool SendClosingKeysToQuirn(const std::string& keys) {
  const std::string command =
      "timeout 20 xdotool search --sync --onlyvisible --class quirn windowfocus --sync " + keys +
      " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace testing_support
