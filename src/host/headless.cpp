// The headless run: one machine on this thread, nothing paced. Ctrl+C ends the run at the
// next frame boundary with every file finished up to there (a second one kills at once).
#include "host/headless.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "driver/demo_driver.h"
#include "host/progress_line.h"
#include "host/recorders.h"
#include "pc/machine.h"

namespace host {
namespace {

// The conventional exit code of a program ended by SIGINT.
constexpr int kInterruptedExitCode = 130;

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
  g_interrupted = 1;
  std::signal(SIGINT, SIG_DFL);
}

// Turns the interrupt into the end of the program at a frame boundary.
class InterruptStop : public pc::MachineObserver {
 public:
  void OnFrameBoundary(int64_t time_ps) override {
    if (g_interrupted == 0) return;
    stopped_ps_ = time_ps;
    throw pc::ProgramExit{kInterruptedExitCode};
  }
  int64_t stopped_ps() const { return stopped_ps_; }

 private:
  int64_t stopped_ps_ = -1;
};

}  // namespace

int RunHeadless(const Options& options, const std::filesystem::path& executable) {
  Recorders recorders(options);
  // Only on a terminal: logs and tests see the files and the messages, not the progress.
  if (isatty(STDERR_FILENO)) recorders.ShowProgress(stderr);
  pc::Machine machine(MakeMachineConfig(options, executable, kHeadlessClockS));
  recorders.Attach(machine);
  InterruptStop interrupt;
  machine.AddObserver(&interrupt);
  g_interrupted = 0;
  void (*previous)(int) = std::signal(SIGINT, OnInterrupt);
  const int exit_code = driver::RunProgram(machine);
  std::signal(SIGINT, previous);
  machine.RemoveObserver(&interrupt);
  const bool written = recorders.Finish(machine, exit_code);
  if (interrupt.stopped_ps() >= 0) {
    std::fprintf(stderr, "quirn: interrupted at %s of virtual time; the files end there\n",
                 FormatClock(interrupt.stopped_ps()).c_str());
  }
  if (!written) return kOutputFailedExitCode;
  return exit_code;
}

}  // namespace host
