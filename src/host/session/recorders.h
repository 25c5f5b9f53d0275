// What both hosts set up around a machine: its configuration from the options, the
// scripted keys, the seek gate (--from), the end of the run (--until), the recorders the
// viewer asked for (timeline, snapshots, WAV, video) and the progress line, finished and
// written out when the run ends.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/audio_sinks.h"
#include "host/audio/gus_low_pass.h"
#include "host/cli/options.h"
#include "host/record/snapshots.h"
#include "host/record/timeline.h"
#include "host/record/video_recorder.h"
#include "host/session/progress_line.h"
#include "host/session/seek.h"
#include "pc/machine.h"

namespace host {

constexpr int kHeadlessClockS = 12 * 3600;
// The exit code when the program ran but a file the viewer asked for could not be written.
constexpr int kOutputFailedExitCode = 1;

// The running program's own file (/proc/self/exe resolved).
std::optional<std::filesystem::path> RunningExecutable();

// The host's local time of day in seconds since midnight.
int LocalClockSeconds();

// Where DOS opens the program's other files (the modules): beside the program when one of
// them is there (a build tree, or a copied folder), else the install prefix's data folder
// (BIN/../share/quirn beside an installed program) when one is there, else beside it.
std::filesystem::path ProgramDataDirectory(const std::filesystem::path& executable);

// "quirn: wrote FILE (12.3 MB, 3:36.4, 41.0x real time)": a finished recording or WAV on a
// terminal, its size, the virtual time it holds and the run's speed.
std::string SummaryLine(const std::filesystem::path& file, int64_t duration_ps, double real_s);

// The module files the show plays, looked for beside the program (DOS matches names without
// regard to case). Those not found, in order; the show still runs (those parts are silent).
std::vector<std::string> MissingModuleFiles(const std::filesystem::path& directory);

// The machine for this run: profile and clock from the options (default_clock_s without
// --clock), the program's file and its data directory for DOS.
pc::MachineConfig MakeMachineConfig(const Options& options, const std::filesystem::path& executable,
                                    int default_clock_s);

// Creates the snapshot directory and the WAV file and checks the recording's file before
// the run; false with a one-line message when one cannot be made. Notes the viewer should
// see (an encoder fallback) are printed on stderr.
bool PrepareOutputs(const Options& options, std::string& error);

// Ends the run (as a stopped program, exit code 0) at the first frame boundary at or
// after a virtual time.
class RunLimit : public pc::MachineObserver {
 public:
  RunLimit(pc::Machine& machine, int64_t until_ps) : machine_(machine), until_ps_(until_ps) {}
  void OnFrameBoundary(int64_t time_ps) override;

 private:
  pc::Machine& machine_;
  int64_t until_ps_;
};

class Recorders {
 public:
  explicit Recorders(const Options& options) : options_(options), gate_(options.from_part) {}

  // The progress line on out (a terminal) during the run.
  // show_length_ps: the show's known length (KnownShowLengthPs), if any.
  void ShowProgress(std::FILE* out, std::optional<int64_t> show_length_ps = std::nullopt);
  // Where watching starts: the window adds its sound feed here and asks it before it
  // presents a frame.
  SeekGate& gate() { return gate_; }

  // Observers on machine and the --keys presses scheduled; before the program starts.
  void Attach(pc::Machine& machine);
  // The run ended (by itself or stopped) with exit_code: the card's last samples, snapshots
  // still due, the timeline, the WAV file, the video.
  // Prints a line on stderr for each file that could not be written; false if any.
  bool Finish(pc::Machine& machine, int exit_code);

 private:
  void StartWatching(pc::Machine& machine);

  const Options& options_;
  SeekGate gate_;
  std::unique_ptr<TimelineRecorder> timeline_;
  std::unique_ptr<SnapshotRecorder> snapshots_;
  std::unique_ptr<WavRecorder> wav_;
  std::unique_ptr<VideoRecorder> video_;
  std::unique_ptr<LowPassedObserver> video_low_pass_;  // the video's view with the filter on
  std::unique_ptr<RunLimit> limit_;
  std::unique_ptr<ProgressLine> progress_;
  std::FILE* progress_out_ = nullptr;
  std::optional<int64_t> show_length_ps_;
  std::chrono::steady_clock::time_point started_{};  // for the summary's speed
  size_t shots_before_start_ = 0;  // --at times before the seek point: not written
};

}  // namespace host
