// quirn-modplay --rate 44100 --wav side by side with libxmp in one process, per group of
// files: the show's five modules and the supported files of a module corpus (a folder with a
// MANIFEST.tsv): the one QUIRN_MODS names, else the repository's tests/data/mods. Each file is
// rendered for the length libxmp gives its song, into a WAV file in /dev/shm, both at 44.1 kHz:
// ours the way quirn-modplay does it (a fresh machine, the player started on the module, 1 ms
// slices, the card's output converted by CardWavRecorder; loading included), libxmp with linear
// interpolation through the same WAV writer. The two alternate file by file, each timed in thread
// CPU time; the counters give both totals and libxmp's time over ours. The whole-process comparison
// (start-up included) is bench/modplay_vs_libxmp.py.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xmp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/audio/wav_writer.h"
#include "music/music.h"
#include "pc/gus/gus.h"
#include "pc/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kSlicePs = pc::kPsPerSecond / 1000;  // quirn-modplay's slice
constexpr int kLibxmpRateHz = 44'100;
constexpr int kLibxmpChunkFrames = 4096;

struct Song {
  fs::path path;         // what quirn-modplay is given
  fs::path libxmp_path;  // the same music under a signature libxmp reads
  int64_t length_ms = 0;
};

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

fs::path ScratchPath(const std::string& name) {
  return fs::path("/dev/shm") / ("quirn-modplay-bench-" + std::to_string(getpid()) + "-" + name);
}

// The song's length as libxmp plays it once; 0 when libxmp cannot load the file.
int64_t LibxmpLengthMs(const fs::path& path) {
  xmp_context context = xmp_create_context();
  int64_t length_ms = 0;
  if (xmp_load_module(context, path.c_str()) == 0) {
    xmp_start_player(context, kLibxmpRateHz, 0);
    xmp_frame_info info{};
    xmp_get_frame_info(context, &info);
    length_ms = info.total_time;
    xmp_end_player(context);
    xmp_release_module(context);
  }
  xmp_free_context(context);
  return length_ms;
}

// libxmp knows the 8-channel "OCTA" signature under another name: a copy as "8CHN", whose
// layout is the same, lets it play that module.
fs::path LibxmpCopy(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  constexpr size_t kSignatureAt = 1080;
  if (bytes.size() < kSignatureAt + 4 || bytes.compare(kSignatureAt, 4, "OCTA") != 0) return path;
  bytes.replace(kSignatureAt, 4, "8CHN");
  const fs::path copy = ScratchPath(path.filename().string() + ".mod");
  std::ofstream(copy, std::ios::binary) << bytes;
  return copy;
}

void AddSong(std::vector<Song>& songs, const fs::path& path) {
  Song song{path, LibxmpCopy(path), 0};
  song.length_ms = LibxmpLengthMs(song.libxmp_path);
  if (song.length_ms > 0) songs.push_back(song);
}

std::vector<Song> ShowModules() {
  std::error_code error;
  const fs::path dir = fs::read_symlink("/proc/self/exe", error).parent_path();
  std::vector<Song> songs;
  for (int n = 1; n <= 5; ++n) AddSong(songs, dir / ("quirn0" + std::to_string(n) + ".dat"));
  return songs;
}

// The manifest's "supported" files that quirn-modplay takes (its probe refuses the rest) and
// libxmp loads.
std::vector<Song> SupportedMods() {
  const char* collection = std::getenv("QUIRN_MODS");
  const fs::path mods =
      collection ? fs::path(collection) : fs::path(QUIRN_SOURCE_DIR) / "tests/data/mods";
  std::ifstream manifest(mods / "MANIFEST.tsv");
  std::vector<Song> songs;
  std::string line;
  std::getline(manifest, line);  // the column names
  while (std::getline(manifest, line)) {
    std::istringstream fields(line);
    std::string file, cls, size, md5, tag;
    std::getline(fields, file, '\t');
    std::getline(fields, cls, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, md5, '\t');
    std::getline(fields, tag, '\t');
    // 8-channel CD81 files are not among the player's signatures.
    if (cls != "supported" || tag == "CD81") continue;
    AddSong(songs, mods / file);
  }
  return songs;
}

// quirn-modplay --wav OUT --seconds length: the player on a fresh machine, the card's frames
// into the file as they come.
bool RenderWithModplay(const Song& song, const fs::path& out) {
  pc::MachineConfig config;
  config.dos_directory = song.path.parent_path();
  config.executable_path = song.path;
  pc::Machine machine(config);
  pc::ScopedCurrentMachine current(machine);
  host::CardWavRecorder wav(kLibxmpRateHz);
  if (!wav.Open(out, "quirn-modplay")) return false;
  machine.AddObserver(&wav);
  music::ResetPlayerState();
  music::PlayModule("QUIRN.EXE");
  if (!music::g_player.ModuleLoaded) return false;
  const int64_t end_ps = machine.now_ps() + song.length_ms * pc::kPsPerMs;
  while (machine.now_ps() < end_ps) machine.Delay(kSlicePs);
  music::StopModule();
  machine.gus().Flush();
  machine.RemoveObserver(&wav);
  return wav.Finish();
}

bool RenderWithLibxmp(const Song& song, const fs::path& out) {
  xmp_context context = xmp_create_context();
  if (xmp_load_module(context, song.libxmp_path.c_str()) != 0) {
    xmp_free_context(context);
    return false;
  }
  xmp_start_player(context, kLibxmpRateHz, 0);
  xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
  host::WavWriter wav;
  bool ok = wav.Open(out, kLibxmpRateHz, "libxmp");
  std::vector<int16_t> buffer(2 * kLibxmpChunkFrames);
  const int64_t frames = song.length_ms * kLibxmpRateHz / 1000;
  for (int64_t done = 0; ok && done < frames; done += kLibxmpChunkFrames) {
    const int n = static_cast<int>(std::min<int64_t>(kLibxmpChunkFrames, frames - done));
    xmp_play_buffer(context, buffer.data(), n * 4, 0);
    wav.Write(buffer.data(), static_cast<size_t>(n));
  }
  ok = wav.Close() && ok;
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  return ok;
}

void BM_WavSideBySide(benchmark::State& state, std::vector<Song> (*group)()) {
  const std::vector<Song> songs = group();
  if (songs.empty()) {
    state.SkipWithError("no files (build quirn-modules; QUIRN_MODS or tests/data/mods)");
    return;
  }
  const fs::path out = ScratchPath("out.wav");
  double quirn_s = 0, libxmp_s = 0;
  int64_t music_ms = 0;
  for (auto _ : state) {
    for (const Song& song : songs) {
      const double t0 = ThreadCpuSeconds();
      const bool ours = RenderWithModplay(song, out);
      const double t1 = ThreadCpuSeconds();
      const bool theirs = RenderWithLibxmp(song, out);
      const double t2 = ThreadCpuSeconds();
      if (!ours || !theirs) {
        state.SkipWithError(("cannot render " + song.path.string()).c_str());
        break;
      }
      quirn_s += t1 - t0;
      libxmp_s += t2 - t1;
      music_ms += song.length_ms;
    }
  }
  fs::remove(out);
  for (const Song& song : songs) {
    if (song.libxmp_path != song.path) fs::remove(song.libxmp_path);
  }
  const double runs = double(std::max<int64_t>(state.iterations(), 1));
  state.counters["files"] = double(songs.size());
  state.counters["music_s"] = double(music_ms) / 1000 / runs;
  state.counters["quirn_s"] = quirn_s / runs;
  state.counters["libxmp_s"] = libxmp_s / runs;
  state.counters["libxmp_over_quirn"] = quirn_s > 0 ? libxmp_s / quirn_s : 0;
}

BENCHMARK_CAPTURE(BM_WavSideBySide, show_modules, ShowModules)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_WavSideBySide, supported_mods, SupportedMods)->Unit(benchmark::kSecond);

}  // namespace
