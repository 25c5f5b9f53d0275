// Machine configuration and the recorders' life: prepared before the run, observing during
// it, written after it.
#include "host/session/recorders.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

#include "driver/part_sequence.h"
#include "pc/gus/gus.h"
#include "pc/time.h"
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
  if (options.record_file) {
    std::string note;
    if (!VideoRecorder::Check(*options.record_file, options.record_size, error, note)) return false;
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
  }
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

void RunLimit::OnFrameBoundary(int64_t time_ps) {
  if (time_ps >= until_ps_) throw pc::ProgramExit{0};
}

void Recorders::ShowProgress(std::FILE* out) {
  progress_out_ = out;
}

void Recorders::Attach(pc::Machine& machine) {
  // The timeline and the progress line follow the whole run, seeking included.
  if (options_.timeline_file) {
    timeline_ = std::make_unique<TimelineRecorder>(pc::GetCostProfile(options_.profile).name);
    machine.AddObserver(timeline_.get());
  }
  if (progress_out_ != nullptr) {
    progress_ = std::make_unique<ProgressLine>(progress_out_, &gate_, options_.until_ps);
    machine.AddObserver(progress_.get());
  }
  if (options_.wav_file) {
    wav_ = std::make_unique<WavRecorder>(GusFilterForLossless(options_));
    // A failure here is reported by Finish; the run itself goes on.
    wav_->Open(*options_.wav_file);
    gate_.AddWatcher(wav_.get(), SeekGate::AudioTime::kFromStart);
  }
  if (options_.record_file) {
    video_ = std::make_unique<VideoRecorder>(*options_.record_file, options_.record_size,
                                             options_.record_quality, options_.record_fps);
    // An .mp4 is for watching, an .mkv keeps the card's output as it is unless asked.
    const bool lossless = MediaKindOf(*options_.record_file) == MediaKind::kMkv;
    if (lossless ? GusFilterForLossless(options_) : GusFilterForListening(options_)) {
      video_low_pass_ = std::make_unique<LowPassedObserver>(*video_);
      gate_.AddWatcher(video_low_pass_.get());
    } else {
      gate_.AddWatcher(video_.get());
    }
  }
  gate_.OnOpen([this, &machine] { StartWatching(machine); });
  // Last of the watchers' hosts, so that at power-on the VGA asks them all about frame 0.
  machine.AddObserver(&gate_);
  if (options_.until_ps) {
    limit_ = std::make_unique<RunLimit>(*options_.until_ps);
    machine.AddObserver(limit_.get());
  }
  for (int64_t at_ps : options_.keys_ps) machine.ScheduleKey(at_ps, kSpaceAscii, kSpaceScan);
}

void Recorders::StartWatching(pc::Machine& machine) {
  if (video_) video_->Start(gate_.start_ps());
  if (options_.frames_dir) {
    // Snapshot times are the machine's; those the seek went past are not taken.
    std::vector<int64_t> at_ps;
    for (int64_t time_ps : options_.at_ps) {
      if (time_ps >= gate_.start_ps()) {
        at_ps.push_back(time_ps);
      } else {
        ++shots_before_start_;
      }
    }
    snapshots_ = std::make_unique<SnapshotRecorder>(
        *options_.frames_dir, std::move(at_ps), options_.every,
        [&machine] { return machine.vga().RenderNow(); }, gate_.start_frame());
    gate_.AddWatcher(snapshots_.get());
  }
}

bool Recorders::Finish(pc::Machine& machine, int exit_code) {
  bool ok = true;
  // What the card has mixed since its last flush reaches the observers now.
  machine.gus().Flush();
  const int64_t end_ps = machine.now_ps();
  if (progress_) {
    progress_->Finish();
    machine.RemoveObserver(progress_.get());
  }
  machine.RemoveObserver(&gate_);
  if (limit_) machine.RemoveObserver(limit_.get());
  const bool watched = gate_.open();
  if (!watched && (options_.frames_dir || options_.wav_file || options_.record_file)) {
    const PartEntry& part = PartSequence()[static_cast<size_t>(options_.from_part - 1)];
    std::fprintf(stderr, "quirn: the run ended before part %d (%s) began; nothing was recorded\n",
                 part.order, part.name);
    ok = false;
  }
  if (shots_before_start_ > 0) {
    std::fprintf(stderr,
                 "quirn: %zu snapshot time%s before the start of part %d at %s: not taken\n",
                 shots_before_start_, shots_before_start_ == 1 ? " lies" : "s lie",
                 options_.from_part, FormatClock(gate_.start_ps()).c_str());
  }
  if (snapshots_) {
    snapshots_->Finish(end_ps);
    for (const std::string& line : snapshots_->errors()) std::fprintf(stderr, "%s\n", line.c_str());
    ok = ok && snapshots_->errors().empty();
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
    if (!wav_->Finish()) {
      std::fprintf(stderr, "%s\n", wav_->error().c_str());
      ok = false;
    } else if (!watched) {
      // An empty file from a run that never reached the seek point would pass for a result.
      std::error_code code;
      std::filesystem::remove(*options_.wav_file, code);
    }
  }
  if (video_) {
    // A show that ran to its end keeps its closing screen a while; a run cut short by
    // --until ends where it was cut.
    const int64_t hold_ps = options_.until_ps ? 0 : kClosingHoldPs;
    if (watched && !video_->Finish(hold_ps)) {
      std::fprintf(stderr, "%s\n", video_->error().c_str());
      ok = false;
    }
    if (watched && video_->refitted_frames() > 0) {
      const unsigned long long count = video_->refitted_frames();
      std::fprintf(stderr, "quirn: %s: %llu frame%s of another size scaled to %dx%d\n",
                   options_.record_file->c_str(), count, count == 1 ? "" : "s", video_->width(),
                   video_->height());
    }
  }
  return ok;
}

}  // namespace host
