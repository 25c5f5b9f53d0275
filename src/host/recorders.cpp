// Machine configuration and the recorders' life: prepared before the run, observing during
// it, written after it.
#include "host/recorders.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

#include "pc/gus/gus.h"
#include "pc/vga/vga.h"

namespace host {
namespace {

// Space, as the keyboard delivers it: ASCII 0x20, scan code 0x39.
constexpr uint8_t kSpaceAscii = 0x20;
constexpr uint8_t kSpaceScan = 0x39;

}  // namespace

std::optional<std::filesystem::path> RunningExecutable() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

int LocalClockSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return kHeadlessClockS;
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

pc::MachineConfig MakeMachineConfig(const Options& options, const std::filesystem::path& executable,
                                    int default_clock_s) {
  pc::MachineConfig config;
  config.profile = options.profile;
  config.time_of_day_s = options.clock_s.value_or(default_clock_s);
  config.executable_path = executable;
  config.dos_directory = executable.parent_path();
  return config;
}

bool PrepareOutputs(const Options& options, std::string& error) {
  if (options.wav_file) {
    // Made now so that a path that cannot be written fails before the run, not after it.
    WavWriter probe;
    if (!probe.Open(*options.wav_file, kAudioRateHz) || !probe.Close()) {
      error = probe.error();
      return false;
    }
  }
  if (!options.frames_dir) return true;
  std::error_code code;
  std::filesystem::create_directories(*options.frames_dir, code);
  if (code || !std::filesystem::is_directory(*options.frames_dir)) {
    error = "quirn: " + options.frames_dir->string() + ": cannot create the directory" +
            (code ? ": " + code.message() : std::string());
    return false;
  }
  return true;
}

void Recorders::Attach(pc::Machine& machine) {
  if (options_.timeline_file) {
    timeline_ = std::make_unique<TimelineRecorder>(pc::GetCostProfile(options_.profile).name);
    machine.AddObserver(timeline_.get());
  }
  if (options_.frames_dir) {
    snapshots_ =
        std::make_unique<SnapshotRecorder>(*options_.frames_dir, options_.at_ps, options_.every,
                                           [&machine] { return machine.vga().RenderNow(); });
    machine.AddObserver(snapshots_.get());
  }
  if (options_.wav_file) {
    wav_ = std::make_unique<WavRecorder>();
    // A failure here is reported by Finish; the run itself goes on.
    wav_->Open(*options_.wav_file);
    machine.AddObserver(wav_.get());
  }
  for (int64_t at_ps : options_.keys_ps) machine.ScheduleKey(at_ps, kSpaceAscii, kSpaceScan);
}

bool Recorders::Finish(pc::Machine& machine, int exit_code) {
  bool ok = true;
  // What the card has mixed since its last flush reaches the observers now.
  machine.gus().Flush();
  const int64_t end_ps = machine.now_ps();
  if (snapshots_) {
    snapshots_->Finish(end_ps);
    for (const std::string& line : snapshots_->errors()) std::fprintf(stderr, "%s\n", line.c_str());
    ok = ok && snapshots_->errors().empty();
    machine.RemoveObserver(snapshots_.get());
  }
  if (timeline_) {
    timeline_->Finish(end_ps, exit_code);
    machine.RemoveObserver(timeline_.get());
    const std::filesystem::path& path = *options_.timeline_file;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << timeline_->ToJson();
    out.close();
    if (!out) {
      std::fprintf(stderr, "quirn: %s: cannot write the timeline\n", path.c_str());
      ok = false;
    }
  }
  if (wav_) {
    machine.RemoveObserver(wav_.get());
    if (!wav_->Finish()) {
      std::fprintf(stderr, "%s\n", wav_->error().c_str());
      ok = false;
    }
  }
  return ok;
}

}  // namespace host
