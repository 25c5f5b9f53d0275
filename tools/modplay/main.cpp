// quirn-modplay: any MOD file through the show's own player on the virtual sound card,
// out of the sound device (paced to it) or into a WAV file (as fast as the host allows), at
// the card's own rate or converted.
// The machine runs on this thread in slices of one timer period; the device's callback
// only takes frames from the ring.
#include <SDL.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/audio_output.h"
#include "host/audio/audio_sinks.h"
#include "host/audio/wav_writer.h"
#include "modplay_options.h"
#include "module_probe.h"
#include "pc/gus/gus.h"
#include "pc/machine.h"
#include "pc/time.h"
#include "song_link.h"

namespace {

static_assert(modplay::kCardRate == host::CardWavRecorder::kCardRate);
constexpr int kFailureExitCode = 1;
constexpr int kUsageExitCode = 2;
// The Dos opens its program file by this name: aliasing it to the module lets the player
// open any path, whatever its name's length or case.
constexpr std::string_view kModuleAlias = "QUIRN.EXE";
constexpr int64_t kSlicePs = pc::kPsPerSecond / 1000;
// The device is kept this far ahead of what it plays.
constexpr size_t kAheadFrames = host::kAudioRateHz / 10;
// More than the header of either layout and one four-channel pattern.
constexpr size_t kProbeBytes = 4096;

std::atomic<bool> g_interrupted{false};
void OnSignal(int) {
  g_interrupted.store(true);
}

// The terminal without line buffering or echo while playing, so that q arrives at once.
class RawTerminal {
 public:
  RawTerminal() {
    active_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (!active_) return;
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  ~RawTerminal() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  bool QuitPressed() const {
    char c = 0;
    while (active_ && read(STDIN_FILENO, &c, 1) == 1) {
      if (c == 'q' || c == 'Q') return true;
    }
    return false;
  }

 private:
  termios saved_{};
  bool active_ = false;
};

// Whether the song has begun to repeat. Jumps and breaks depend on the pattern data alone,
// so once a row plays a second time everything after it repeats. A row still in place a
// whole row's ticks after it began has started again where it was (a one-order song, or a
// jump or break to its own row).
class RepeatWatch {
 public:
  bool Repeated(const modplay::SongPosition& now) {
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

 private:
  static constexpr int kOrders = 256;
  static constexpr int kRows = 64;
  std::vector<bool> played_ = std::vector<bool>(kOrders * kRows, false);
  int order_ = -1;
  int row_ = -1;
  long row_tick_ = 0;
};

// Whether path can be written, found without changing it: an existing file is opened for
// appending (and left as it was), a new one is made and removed again. Every output is
// checked before any is opened for real, so that one bad path leaves the others alone.
bool CanWrite(const std::filesystem::path& path, std::string& error) {
  std::error_code code;
  const bool existed = std::filesystem::exists(path, code);
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) {
    error = "quirn-modplay: " + path.string() + ": cannot create the file: " + std::strerror(errno);
    return false;
  }
  std::fclose(file);
  if (!existed) std::filesystem::remove(path, code);
  return true;
}

std::string Elapsed(int64_t time_ps) {
  const int64_t tenths = time_ps / (pc::kPsPerSecond / 10);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d.%d", int(tenths / 600), int(tenths / 10 % 60),
                int(tenths % 10));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const modplay::ModplayParse parsed = modplay::ParseModplayOptions(arguments);
  if (!parsed.ok()) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return kUsageExitCode;
  }
  const modplay::ModplayOptions& options = parsed.options;
  if (options.help) {
    std::fputs(modplay::ModplayHelpText().c_str(), stdout);
    return 0;
  }
  const std::string path_text = options.module_file.string();
  std::error_code code;
  const std::filesystem::path module_path = std::filesystem::absolute(options.module_file, code);
  std::ifstream in(module_path, std::ios::binary);
  if (!in || std::filesystem::is_directory(module_path, code)) {
    std::fprintf(stderr, "quirn-modplay: %s: cannot read the file\n", path_text.c_str());
    return kFailureExitCode;
  }
  // The probe looks at the header and the first pattern only; the player reads the file
  // itself, so a file of any size costs no more than these bytes.
  std::vector<uint8_t> bytes(kProbeBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  const std::optional<modplay::ModuleSummary> summary = modplay::ProbeModule(bytes);
  if (!summary) {
    std::fprintf(stderr, "quirn-modplay: %s: not a MOD file\n", path_text.c_str());
    return kFailureExitCode;
  }
  std::printf("%s\n  title: %s\n  layout: %s, %d channels, %d of %d samples\n", path_text.c_str(),
              summary->title.c_str(), summary->layout.c_str(), summary->channels,
              summary->samples_used, summary->sample_slots);

  pc::MachineConfig config;
  config.profile = options.profile;
  config.dos_directory = module_path.parent_path();
  config.executable_path = module_path;
  pc::Machine machine(config);
  pc::ScopedCurrentMachine current(machine);

  for (const auto& output : {options.wav_file, options.ticks_file}) {
    std::string error;
    if (output && !CanWrite(*output, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return kFailureExitCode;
    }
  }
  const bool to_file = options.wav_file.has_value();
  host::CardWavRecorder wav(options.wav_rate_hz);
  auto ring = std::make_unique<host::AudioRing>();
  host::AudioFeed feed(*ring);
  host::AudioOutput device;
  if (to_file) {
    if (!wav.Open(*options.wav_file, "quirn-modplay")) {
      std::fprintf(stderr, "%s\n", wav.error().c_str());
      return kFailureExitCode;
    }
    machine.AddObserver(&wav);
  } else {
    std::string error;
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || !device.Open(*ring, error)) {
      std::fprintf(stderr, "quirn-modplay: no sound device: %s\n",
                   error.empty() ? SDL_GetError() : error.c_str());
      return kFailureExitCode;
    }
    machine.AddObserver(&feed);
  }
  std::FILE* ticks = nullptr;
  if (options.ticks_file) {
    ticks = std::fopen(options.ticks_file->c_str(), "w");
    if (ticks == nullptr) {
      std::fprintf(stderr, "quirn-modplay: %s: cannot create the file\n",
                   options.ticks_file->c_str());
      return kFailureExitCode;
    }
  }

  std::signal(SIGINT, OnSignal);
  RawTerminal terminal;
  if (!modplay::StartSong(kModuleAlias)) {
    std::fprintf(stderr, "quirn-modplay: %s: the player could not load it\n", path_text.c_str());
    return kFailureExitCode;
  }
  if (ticks != nullptr) {
    std::fprintf(ticks, "%s\n", modplay::TickLogHeader().c_str());
    modplay::StartTickLog();
  }
  const auto write_ticks = [ticks] {
    if (ticks == nullptr) return;
    for (const std::string& line : modplay::TakeTickLines())
      std::fprintf(ticks, "%s\n", line.c_str());
  };
  const int64_t start_ps = machine.now_ps();
  RepeatWatch repeat;
  bool stopped_by_user = false;
  for (int64_t slice = 0;; ++slice) {
    machine.Delay(kSlicePs);
    const modplay::SongPosition now = modplay::CurrentPosition();
    const int64_t played_ps = machine.now_ps() - start_ps;
    write_ticks();
    // The song has been played once when it starts to repeat.
    const bool wrapped = repeat.Repeated(now);
    if (options.length_ps ? played_ps >= *options.length_ps : wrapped) break;
    if (slice % 20 == 0) {
      if (g_interrupted.load() || terminal.QuitPressed()) {
        stopped_by_user = true;
        break;
      }
      if (!to_file) {
        std::printf("\r  order %3d  row %2d  %s ", now.order, now.row, Elapsed(played_ps).c_str());
        std::fflush(stdout);
        // Paced to the device: run ahead of it by no more than kAheadFrames.
        while (feed.Drain(), ring->size() + feed.pending_frames() > kAheadFrames) {
          if (g_interrupted.load()) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      }
    }
  }
  if (!stopped_by_user && !options.length_ps) modplay::FadeOutSong();
  modplay::StopSong();
  write_ticks();
  machine.gus().Flush();
  if (!to_file) std::printf("\n");
  int exit_code = 0;
  if (ticks != nullptr && std::fclose(ticks) != 0) {
    std::fprintf(stderr, "quirn-modplay: %s: cannot write\n", options.ticks_file->c_str());
    exit_code = kFailureExitCode;
  }
  if (to_file) {
    machine.RemoveObserver(&wav);
    if (!wav.Finish()) {
      std::fprintf(stderr, "%s\n", wav.error().c_str());
      exit_code = kFailureExitCode;
    }
  } else {
    // Let the device play out what it holds.
    while (!stopped_by_user && (feed.Drain(), ring->size() > 0)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    machine.RemoveObserver(&feed);
    device.Close();
    SDL_Quit();
  }
  return exit_code;
}
