// What both hosts set up around a machine: its configuration from the options, the
// scripted keys, and the recorders the viewer asked for (timeline, snapshots), finished
// and written out when the run ends.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/audio_sinks.h"
#include "host/options.h"
#include "host/snapshots.h"
#include "host/timeline.h"
#include "pc/machine.h"

namespace host {

constexpr int kHeadlessClockS = 12 * 3600;
// The exit code when the program ran but a file the viewer asked for could not be written.
constexpr int kOutputFailedExitCode = 1;

// The running program's own file (/proc/self/exe resolved).
std::optional<std::filesystem::path> RunningExecutable();

// The host's local time of day in seconds since midnight.
int LocalClockSeconds();

// The machine for this run: profile and clock from the options (default_clock_s without
// --clock), the program's directory and file for DOS.
pc::MachineConfig MakeMachineConfig(const Options& options, const std::filesystem::path& executable,
                                    int default_clock_s);

// Creates the snapshot directory and the WAV file before the run; false with a one-line
// message when either cannot be made.
bool PrepareOutputs(const Options& options, std::string& error);

class Recorders {
 public:
  explicit Recorders(const Options& options) : options_(options) {}

  // Observers on machine and the --keys presses scheduled; before the program starts.
  void Attach(pc::Machine& machine);
  // The run ended (by itself or stopped) with exit_code: the card's last samples, snapshots
  // still due, the timeline, the WAV file.
  // Prints a line on stderr for each file that could not be written; false if any.
  bool Finish(pc::Machine& machine, int exit_code);

 private:
  const Options& options_;
  std::unique_ptr<TimelineRecorder> timeline_;
  std::unique_ptr<SnapshotRecorder> snapshots_;
  std::unique_ptr<WavRecorder> wav_;
};

}  // namespace host
