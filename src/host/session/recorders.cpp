// Machine configuration and the recorders' life: prepared before the run, observing during
// it, written after it.
#include "host/session/recorders.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string_view>
#include <system_error>

#include "driver/part_sequence.h"
#include "host/files/output_file.h"
#include "pc/gus/gus.h"
#include "pc/time.h"
#include "pc/vga/vga.h"

namespace host {
namespace {

// Space, as the keyboard delivers it: ASCII 0x20, scan code 0x39.
constexpr uint8_t kSpaceAscii = 0x20;
constexpr uint8_t kSpaceScan = 0x39;

// The files the show opens besides its own, and where an install puts them relative to the
// program's folder (set by the build from its install directories).
constexpr const char* kModuleFiles[] = {"quirn01.dat", "quirn02.dat", "quirn03.dat", "quirn04.dat",
                                        "quirn05.dat"};
#ifndef QUIRN_DATA_FROM_BINDIR
#define QUIRN_DATA_FROM_BINDIR "../share/quirn"
#endif

}  // namespace

std::string SummaryLine(const std::filesystem::path& file, int64_t duration_ps, double real_s) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(file, error);
  char text[512];
  const double seconds = static_cast<double>(duration_ps) / static_cast<double>(pc::kPsPerSecond);
  std::string speed;
  if (real_s > 0) {
    char value[32];
    std::snprintf(value, sizeof value, ", %.1fx real time", seconds / real_s);
    speed = value;
  }
  std::snprintf(text, sizeof text, "quirn: wrote %s (%.1f MB, %s%s)", file.c_str(),
                error ? 0.0 : static_cast<double>(size) / 1e6, FormatClock(duration_ps).c_str(),
                speed.c_str());
  return text;
}

std::vector<std::string> MissingModuleFiles(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (entry.is_regular_file(error)) names.push_back(entry.path().filename().string());
  }
  std::vector<std::string> missing;
  for (const char* wanted : kModuleFiles) {
    const bool found = std::any_of(names.begin(), names.end(), [wanted](const std::string& name) {
      return SameNameIgnoringCase(name, wanted);
    });
    if (!found) missing.emplace_back(wanted);
  }
  return missing;
}

std::optional<std::filesystem::path> RunningExecutable() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

std::filesystem::path ProgramDataDirectory(const std::filesystem::path& executable) {
  const std::filesystem::path beside = executable.parent_path();
  const std::filesystem::path installed = (beside / QUIRN_DATA_FROM_BINDIR).lexically_normal();
  for (const std::filesystem::path& directory : {beside, installed}) {
    for (const char* name : kModuleFiles) {
      std::error_code error;
      if (std::filesystem::is_regular_file(directory / name, error)) return directory;
    }
  }
  return beside;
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
  config.dos_directory = ProgramDataDirectory(executable);
  return config;
}

bool PrepareOutputs(const Options& options, std::string& error) {
  // Every file is checked now, so that a path that cannot be written fails before the run,
  // not after it. The snapshot folder is made first (files may go beneath it).
  if (options.frames_dir) {
    std::error_code code;
    std::filesystem::create_directories(*options.frames_dir, code);
    if (code || !std::filesystem::is_directory(*options.frames_dir)) {
      error = "quirn: " + options.frames_dir->string() + ": cannot create the directory" +
              (code ? ": " + code.message() : std::string());
      return false;
    }
  }
  struct Output {
    const char* option;
    const std::optional<std::filesystem::path>* path;
  };
  const Output outputs[] = {{"--record", &options.record_file},
                            {"--wav", &options.wav_file},
                            {"--timeline", &options.timeline_file}};
  for (size_t i = 0; i < std::size(outputs); ++i) {
    if (!*outputs[i].path) continue;
    for (size_t j = 0; j < i; ++j) {
      if (*outputs[j].path && SameOutputTarget(**outputs[j].path, **outputs[i].path)) {
        error = std::string("quirn: ") + outputs[j].option + " and " + outputs[i].option +
                " name the same file: " + (*outputs[i].path)->string();
        return false;
      }
    }
  }
  if (options.record_file) {
    std::string note;
    if (!VideoRecorder::Check(*options.record_file, options.record_size, error, note)) return false;
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
  }
  for (const std::optional<std::filesystem::path>* file :
       {&options.wav_file, &options.timeline_file}) {
    if (!*file) continue;
    error = CheckOutputTarget(**file, "quirn");
    if (!error.empty()) return false;
  }
  if (!options.frames_dir) return true;
  // The snapshot files the --at times name (those of --every are new names as they come).
  for (int64_t at_ps : options.at_ps) {
    error = CheckOutputTarget(*options.frames_dir / SnapshotRecorder::AtFileName(at_ps), "quirn");
    if (!error.empty()) return false;
  }
  for (const std::optional<std::filesystem::path>* file :
       {&options.record_file, &options.wav_file, &options.timeline_file}) {
    if (*file && SameOutputTarget(**file, *options.frames_dir)) {
      error = "quirn: " + (*file)->string() + ": is the --frames folder";
      return false;
    }
  }
  error = CheckOutputTarget(*options.frames_dir / "frame-000000.png", "quirn");
  return error.empty();
}

void RunLimit::OnFrameBoundary(int64_t time_ps) {
  if (time_ps >= until_ps_) machine_.RequestStop(0);
}

void Recorders::ShowProgress(std::FILE* out, std::optional<int64_t> show_length_ps) {
  progress_out_ = out;
  show_length_ps_ = show_length_ps;
}

void Recorders::Attach(pc::Machine& machine) {
  started_ = std::chrono::steady_clock::now();
  // The timeline and the progress line follow the whole run, seeking included.
  if (options_.timeline_file) {
    timeline_ = std::make_unique<TimelineRecorder>(pc::GetCostProfile(options_.profile).name);
    machine.AddObserver(timeline_.get());
  }
  if (progress_out_ != nullptr) {
    progress_ = std::make_unique<ProgressLine>(progress_out_, &gate_, options_.until_ps,
                                               ProgressLine::kRedrawInterval, show_length_ps_);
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
    limit_ = std::make_unique<RunLimit>(machine, *options_.until_ps);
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
  bool snapshot_failed = false;
  if (snapshots_) {
    snapshots_->Finish(end_ps);
    for (const std::string& line : snapshots_->warnings())
      std::fprintf(stderr, "%s\n", line.c_str());
    for (const std::string& line : snapshots_->errors()) std::fprintf(stderr, "%s\n", line.c_str());
    snapshot_failed = !snapshots_->errors().empty();
    ok = ok && !snapshot_failed;
  }
  // A run stopped by a snapshot it could not write is not the run asked for: the other
  // files are not put in place.
  if (snapshot_failed) {
    if (timeline_) machine.RemoveObserver(timeline_.get());
    if (wav_) wav_->Abandon();
    return false;
  }
  if (timeline_) {
    timeline_->Finish(end_ps, exit_code);
    machine.RemoveObserver(timeline_.get());
    OutputFile out;
    const std::string json = timeline_->ToJson();
    if (!out.Open(*options_.timeline_file, "quirn") || !out.Write(json.data(), json.size()) ||
        !out.Commit()) {
      std::fprintf(stderr, "%s\n", out.error().c_str());
      ok = false;
    }
  }
  const double real_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  const int64_t watched_ps = end_ps - gate_.start_ps();
  if (wav_) {
    if (!watched) {
      // A run that never reached the seek point recorded nothing: the previous file stays.
      wav_->Abandon();
    } else if (!wav_->Finish()) {
      std::fprintf(stderr, "%s\n", wav_->error().c_str());
      ok = false;
    } else if (progress_) {
      std::fprintf(stderr, "%s\n", SummaryLine(*options_.wav_file, watched_ps, real_s).c_str());
    }
  }
  if (video_) {
    // A show that ran to its end keeps its closing screen a while; a run cut short by
    // --until ends where it was cut.
    const int64_t hold_ps = options_.until_ps ? 0 : kClosingHoldPs;
    if (watched && !video_->Finish(hold_ps)) {
      std::fprintf(stderr, "%s\n", video_->error().c_str());
      ok = false;
    } else if (watched && progress_) {
      std::fprintf(stderr, "%s\n", SummaryLine(*options_.record_file, watched_ps, real_s).c_str());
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
