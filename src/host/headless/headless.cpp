// The headless run: one machine on this thread, nothing paced. A stop signal (Ctrl+C,
// SIGTERM, a hang-up) ends the run at the next frame boundary; what it was recording is not
// the show, so the recording, the WAV file and the timeline are not left behind.
#include "host/headless/headless.h"

#include <unistd.h>

#include <cstdio>
#include <optional>

#include "driver/demo_driver.h"
#include "host/session/progress_line.h"
#include "host/session/recorders.h"
#include "host/session/stop_signals.h"
#include "pc/machine.h"

namespace host {
namespace {

// A program ended by a signal exits with 128 plus the signal's number, as a shell reports it.
constexpr int kSignalExitBase = 128;

// Turns a stop signal into the end of the program at a frame boundary.
class SignalStop : public pc::MachineObserver {
 public:
  explicit SignalStop(pc::Machine& machine) : machine_(machine) {}
  void OnFrameBoundary(int64_t) override {
    if (signal_ != 0 || !StopSignalled()) return;
    signal_ = StopSignalNumber();
    machine_.RequestStop(kSignalExitBase + signal_);
  }
  // The signal that stopped the run, or 0.
  int signal() const { return signal_; }

 private:
  pc::Machine& machine_;
  int signal_ = 0;
};

}  // namespace

void DiscardOutputs(const Options& options) {
  // Every file is written under a temporary name that went with its recorder: the previous
  // files stay as they were.
  bool any = false;
  for (const std::optional<std::filesystem::path>* file :
       {&options.record_file, &options.wav_file, &options.timeline_file}) {
    if (!*file) continue;
    std::fprintf(stderr, "quirn: interrupted; %s not written\n", (*file)->c_str());
    any = true;
  }
  if (!any) std::fprintf(stderr, "quirn: interrupted\n");
}

int RunHeadless(const Options& options, const std::filesystem::path& executable) {
  // main installs them first thing; a caller of its own (a test) gets them here.
  InstallStopSignals();
  int exit_code = 0;
  int signal = 0;
  bool written = true;
  {
    Recorders recorders(options);
    pc::Machine machine(MakeMachineConfig(options, executable, kHeadlessClockS));
    // Only on a terminal: logs and tests see the files and the messages, not the progress.
    std::optional<ProgressLine> progress;
    if (isatty(STDERR_FILENO)) {
      progress.emplace(
          stderr, &recorders.gate(), options.until_ps, ProgressLine::kRedrawInterval,
          KnownShowLengthPs(executable.parent_path(), options.profile, !options.keys_ps.empty()));
      machine.AddObserver(&*progress);
    }
    recorders.Attach(machine);
    SignalStop stop(machine);
    machine.AddObserver(&stop);
    exit_code = driver::RunProgram(machine);
    machine.RemoveObserver(&stop);
    if (progress) {
      progress->Finish();
      machine.RemoveObserver(&*progress);
    }
    signal = stop.signal();
    if (signal == 0) written = recorders.Finish(machine, exit_code);
    // Interrupted, the recorders are not finished: the recording's partial file goes with
    // its recorder at the end of this block.
  }
  if (signal != 0) {
    DiscardOutputs(options);
    return exit_code;
  }
  if (!written) return kOutputFailedExitCode;
  return exit_code;
}

}  // namespace host
