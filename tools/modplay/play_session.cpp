// The machine runs on this thread in slices of one timer period. Rendering to a file runs as
// fast as the host allows; playing runs ahead of the device by the host's pacer, whose
// device callback only takes frames from the ring.
#include "play_session.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "host/audio/audio_pacer.h"
#include "host/audio/audio_sinks.h"
#include "host/audio/wav_writer.h"
#include "host/files/output_file.h"
#include "music_window.h"
#include "pc/gus/gus.h"
#include "pc/machine.h"
#include "pc/time.h"
#include "song_link.h"
#include "sound_device.h"
#include "stop_signals.h"
#include "tracker_view.h"

namespace modplay {
namespace {

static_assert(kCardRate == host::CardWavRecorder::kCardRate);
constexpr int kFailureExitCode = 1;
// The Dos opens its program file by this name: aliasing it to the module lets the player
// open any path, whatever its name's length or case.
constexpr std::string_view kModuleAlias = "QUIRN.EXE";
constexpr int64_t kSlicePs = pc::kPsPerSecond / 1000;
// Requests (keys, signals) are looked at every this many slices; the view is drawn as often.
constexpr int kSlicesPerLook = 20;
// The sound kept queued ahead of the device.
constexpr int kDeviceLatencyMs = 100;
constexpr auto kPausedPoll = std::chrono::milliseconds(20);

// Whether the song has begun to repeat. Jumps and breaks depend on the pattern data alone,
// so once a row plays a second time everything after it repeats. A row still in place a
// whole row's ticks after it began has started again where it was (a one-order song, or a
// jump or break to its own row).
class RepeatWatch {
 public:
  bool Repeated(const SongPosition& now) {
    if (now.song_ticks == 0) return false;  // no row has played yet
    if (now.order == order_ && now.row == row_) return now.song_ticks - row_tick_ >= now.speed;
    order_ = now.order;
    row_ = now.row;
    row_tick_ = now.song_ticks;
    const size_t at = static_cast<size_t>(std::clamp(now.order, 0, kOrders - 1)) * kRows +
                      static_cast<size_t>(std::clamp(now.row, 0, kRows - 1));
    const bool seen = played_[at];
    played_[at] = true;
    return seen;
  }
  // After a jump the song is heard anew from there.
  void Forget() { *this = RepeatWatch{}; }

 private:
  static constexpr int kOrders = 256;
  static constexpr int kRows = 64;
  std::vector<bool> played_ = std::vector<bool>(kOrders * kRows, false);
  int order_ = -1;
  int row_ = -1;
  long row_tick_ = 0;
};

std::string Elapsed(int64_t time_ps) {
  const int64_t tenths = time_ps / (pc::kPsPerSecond / 10);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d.%d", int(tenths / 600), int(tenths / 10 % 60),
                int(tenths % 10));
  return text;
}

// The --ticks file: one header line, then a line per song tick, into the output file's
// stream (which notes any failed write for its Commit).
class TickFile {
 public:
  explicit TickFile(host::OutputFile& file) : file_(file) {}
  void WriteLine(const std::string& line) {
    if (file_.is_open()) std::fprintf(file_.stream(), "%s\n", line.c_str());
  }
  void WriteTicks() {
    if (!file_.is_open()) return;
    for (const std::string& line : TakeTickLines()) WriteLine(line);
  }
  bool is_open() const { return file_.is_open(); }

 private:
  host::OutputFile& file_;
};

// An observer for the length of a scope.
class ObserverScope {
 public:
  ObserverScope(pc::Machine& machine, pc::MachineObserver& observer)
      : machine_(machine), observer_(observer) {
    machine_.AddObserver(&observer_);
  }
  ~ObserverScope() { machine_.RemoveObserver(&observer_); }
  ObserverScope(const ObserverScope&) = delete;
  ObserverScope& operator=(const ObserverScope&) = delete;

 private:
  pc::Machine& machine_;
  pc::MachineObserver& observer_;
};

// The song playing, checked between slices: its end, the keys, the signals.
enum class Ending { kSongOver, kQuit, kSignal };

// Real-time play: the device, the feed into its ring and the pacer between them.
struct Device {
  std::unique_ptr<host::AudioRing> ring = std::make_unique<host::AudioRing>();
  host::AudioLatency latency = host::SplitAudioLatency(kDeviceLatencyMs);
  SoundDevice sound;  // after the ring: closed before it goes
  std::unique_ptr<host::AudioFeed> feed;
  std::unique_ptr<host::AudioPacer> pacer;
  std::chrono::steady_clock::time_point wall_due{};  // pacing by the wall clock after a stall

  bool Open(std::string& error) {
    if (!sound.Open(*ring, latency.device_frames, error)) return false;
    latency.device_frames = sound.device_frames();
    latency.ring_target_frames = std::max(latency.ring_target_frames, latency.device_frames);
    feed = std::make_unique<host::AudioFeed>(*ring, &sound.playout(),
                                             static_cast<size_t>(latency.device_frames));
    pacer = std::make_unique<host::AudioPacer>(latency);
    return true;
  }

  // Waits until the device wants more than it holds (or a stop is asked).
  void Pace() {
    feed->Drain();
    for (;;) {
      const host::AudioPacer::Decision decision =
          pacer->Decide(feed->queued_frames(), sound.playout().Read(), host::SteadyNowNs());
      if (decision.verdict == host::AudioPacer::Verdict::kGo) {
        wall_due = {};
        return;
      }
      if (decision.verdict == host::AudioPacer::Verdict::kStalled) {
        // A device that stopped playing: go on at the wall clock's pace.
        const auto now = std::chrono::steady_clock::now();
        if (wall_due == std::chrono::steady_clock::time_point{}) wall_due = now;
        wall_due += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(wall_due);
        return;
      }
      std::this_thread::sleep_for(std::chrono::nanoseconds(decision.wait_ns));
      if (StopSignal() != 0) return;
      feed->Drain();
    }
  }

  // Lets the device play out what it holds.
  void PlayOut() {
    while (StopSignal() == 0 && (feed->Drain(), feed->queued_frames() > 0)) {
      if (pacer->Decide(0, sound.playout().Read(), host::SteadyNowNs()).verdict ==
          host::AudioPacer::Verdict::kStalled) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

class Session {
 public:
  Session(const ModplayOptions& options, pc::Machine& machine, Device* device)
      : options_(options), machine_(machine), device_(device) {
    if (device_ != nullptr && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      view_ = std::make_unique<TerminalView>();
    }
    progress_ = device_ == nullptr && view_ == nullptr && isatty(STDERR_FILENO);
  }

  // Plays from the song's start until its end, a quit or a signal.
  Ending Play(TickFile& ticks) {
    start_ps_ = machine_.now_ps();
    for (int64_t slice = 0;; ++slice) {
      machine_.Delay(kSlicePs);
      ticks.WriteTicks();
      const SongPosition now = CurrentPosition();
      const int64_t played_ps = machine_.now_ps() - start_ps_;
      // The song has been played once when it starts to repeat.
      const bool wrapped = repeat_.Repeated(now);
      if (options_.length_ps ? played_ps >= *options_.length_ps : wrapped) return Ending::kSongOver;
      if (device_ != nullptr) device_->Pace();
      if (slice % kSlicesPerLook != 0) continue;
      if (const std::optional<Ending> ending = LookAtRequests(played_ps)) return *ending;
      if (progress_ && slice % (10 * kSlicesPerLook) == 0) {
        std::fprintf(stderr, "\r  order %3d  row %2d  %s ", now.order, now.row,
                     Elapsed(played_ps).c_str());
      }
    }
  }

  void EndProgress() {
    if (progress_) std::fprintf(stderr, "\r%40s\r", "");
  }

 private:
  std::optional<Ending> LookAtRequests(int64_t played_ps) {
    for (;;) {
      if (device_ != nullptr && device_->sound.QuitRequested() && StopSignal() == 0) {
        RequestStop(SIGTERM);
      }
      if (StopSignal() != 0) return Ending::kSignal;
      const Key key = view_ != nullptr ? view_->ReadKey() : Key::kNone;
      if (key == Key::kQuit) return Ending::kQuit;
      if (key == Key::kPause) {
        paused_ = !paused_;
        if (paused_) device_->feed->Flush();
      }
      if (key == Key::kPrevious || key == Key::kNext) {
        JumpToOrder(CurrentPosition().order + (key == Key::kNext ? 1 : -1));
        repeat_.Forget();
        device_->feed->Flush();
      }
      if (view_ != nullptr) view_->Draw(CurrentView(), Elapsed(played_ps), paused_);
      if (!paused_) return std::nullopt;
      std::this_thread::sleep_for(kPausedPoll);
    }
  }

  const ModplayOptions& options_;
  pc::Machine& machine_;
  Device* device_;
  std::unique_ptr<TerminalView> view_;
  bool progress_ = false;
  bool paused_ = false;
  RepeatWatch repeat_;
  int64_t start_ps_ = 0;
};

}  // namespace

int PlaySession(const ModplayOptions& options, const std::filesystem::path& module_path,
                const std::string& shown_name) {
  InstallStopSignals();
  host::IgnoreFileSizeSignal();
  std::string error;
  const auto fail = [&error] {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kFailureExitCode;
  };
  if (options.wav_file && options.ticks_file &&
      host::SameOutputTarget(*options.wav_file, *options.ticks_file)) {
    error = "quirn-modplay: --wav and --ticks name the same file";
    return fail();
  }
  // Both outputs are checked before anything plays, so that a bad path fails at once. The
  // WAV writer and the ticks file are output files: written under temporary names and put
  // in place only when complete.
  if (options.wav_file) {
    error = host::CheckOutputTarget(*options.wav_file, "quirn-modplay");
    if (!error.empty()) return fail();
  }
  host::OutputFile ticks_file;
  if (options.ticks_file && !ticks_file.Open(*options.ticks_file, "quirn-modplay")) {
    error = ticks_file.error();
    return fail();
  }

  pc::MachineConfig config;
  config.profile = options.profile;
  config.dos_directory = module_path.parent_path();
  config.executable_path = module_path;
  pc::Machine machine(config);
  pc::ScopedCurrentMachine current(machine);

  host::CardWavRecorder wav(options.wav_rate_hz);
  std::unique_ptr<Device> device;
  pc::MachineObserver* sink = &wav;
  if (options.wav_file) {
    if (!wav.Open(*options.wav_file, "quirn-modplay")) {
      error = wav.error();
      return fail();
    }
  } else {
    device = std::make_unique<Device>();
    if (!device->Open(error)) {
      error = "quirn-modplay: no sound device: " + error;
      return fail();
    }
    sink = device->feed.get();
  }
  TickFile ticks(ticks_file);

  MusicWindow window(*sink, options.keep_load);
  Ending ending = Ending::kSongOver;
  {
    ObserverScope observing(machine, window);
    if (!StartSong(kModuleAlias)) {
      error = "quirn-modplay: " + shown_name + ": the player could not load it";
      return fail();
    }
    window.Begin(machine.now_ps(), options.length_ps);
    if (ticks.is_open()) {
      ticks.WriteLine(TickLogHeader());
      StartTickLog();
    }
    {
      Session session(options, machine, device.get());
      ending = session.Play(ticks);
      if (ending == Ending::kSongOver && !options.length_ps) FadeOutSong();
      session.EndProgress();
    }
    StopSong();
    ticks.WriteTicks();
    machine.gus().Flush();
  }
  if (ending == Ending::kSignal) {
    // Nothing of a stopped run is kept: the temporary files go, the previous files stay.
    return ExitCodeOfSignal(StopSignal());
  }
  int exit_code = 0;
  if (options.wav_file && !wav.Finish()) {
    std::fprintf(stderr, "%s\n", wav.error().c_str());
    exit_code = kFailureExitCode;
  }
  if (device && ending == Ending::kSongOver) device->PlayOut();
  if (StopSignal() != 0) return ExitCodeOfSignal(StopSignal());
  if (exit_code != 0) return exit_code;
  if (ticks_file.is_open() && !ticks_file.Commit()) {
    error = ticks_file.error();
    return fail();
  }
  return 0;
}

}  // namespace modplay
