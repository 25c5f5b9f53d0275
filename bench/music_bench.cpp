// Rendering music to PCM, side by side: the show's player on the virtual card (20 voices at
// 30,870 Hz, the card mixing every output frame) against libxmp at 44.1 kHz with linear
// interpolation, on a 4-channel and an 8-channel module and the show's five. Loading is not
// timed. The player is measured twice: the card's own output (what quirn-modplay --wav writes),
// and that output converted to 48 kHz (as --rate 48000 does). libxmp does not read the "OCTA"
// signature of show module 3 and skips it; bench/modplay_bench.cpp times whole WAV renders.
// (Both players loop the song, so every iteration renders ten more seconds of music.) The figure
// is seconds of music per second of host time.
#include <benchmark/benchmark.h>
#include <xmp.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/audio/resampler.h"
#include "music/music.h"
#include "pc/machine.h"

namespace {

constexpr int kMusicSeconds = 10;

// A name with a slash is under the repository's tests/data/mods; the show's own modules are in the
// build directory, beside this benchmark.
std::string ModulePath(const char* name) {
  if (std::string(name).find('/') == std::string::npos) {
    std::error_code error;
    return (std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / name).string();
  }
  return std::string(QUIRN_SOURCE_DIR) + "/tests/data/mods/" + name;
}

class SampleSink : public pc::MachineObserver {
 public:
  void OnAudio(const pc::AudioBlock& block) override {
    frames += block.frame_count;
    if (block.frame_count > 0) checksum += block.samples[0];
  }
  size_t frames = 0;
  int64_t checksum = 0;
};

// The card's output converted to the WAV file's rate on the way.
class ResamplingSink : public SampleSink {
 public:
  void OnAudio(const pc::AudioBlock& block) override {
    converted.clear();
    resampler.Process(block.rate_hz, block.samples, block.frame_count, converted);
    frames += converted.size() / 2;
    if (!converted.empty()) checksum += converted[0];
  }
  host::Resampler resampler{48'000};
  std::vector<int16_t> converted;
};

template <typename Sink>
void PlayOnVirtualCard(benchmark::State& state, const char* name) {
  const std::string path = ModulePath(name);
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("test modules not found beside the checkout");
    return;
  }
  // The module is loaded into card memory once (its PIO time is not the mixer's); each
  // iteration then plays the next ten seconds of the song.
  pc::MachineConfig config;
  config.executable_path = path;
  pc::Machine machine(config);
  pc::ScopedCurrentMachine current(machine);
  Sink sink;
  machine.AddObserver(&sink);
  music::ResetPlayerState();
  // The program file is the module, so the player's open of "QUIRN.EXE" reads it.
  music::PlayModule("QUIRN.EXE");
  for (auto _ : state) {
    machine.Delay(kMusicSeconds * pc::kPsPerSecond);
    benchmark::DoNotOptimize(sink.checksum);
  }
  music::StopModule();
  machine.RemoveObserver(&sink);
  state.counters["music_s_per_host_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kMusicSeconds), benchmark::Counter::kIsRate);
}

void BM_PlayerOnVirtualCard(benchmark::State& state, const char* name) {
  PlayOnVirtualCard<SampleSink>(state, name);
}
void BM_PlayerTo48kHz(benchmark::State& state, const char* name) {
  PlayOnVirtualCard<ResamplingSink>(state, name);
}

void BM_Libxmp(benchmark::State& state, const char* name) {
  const std::string path = ModulePath(name);
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("test modules not found beside the checkout");
    return;
  }
  constexpr int kRateHz = 44100;
  std::vector<int16_t> buffer(2 * 1024);
  for (auto _ : state) {
    state.PauseTiming();
    xmp_context context = xmp_create_context();
    if (xmp_load_module(context, path.c_str()) != 0) {
      state.SkipWithError("libxmp cannot load the module");
      xmp_free_context(context);
      return;
    }
    xmp_start_player(context, kRateHz, 0);
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    state.ResumeTiming();
    for (int64_t done = 0; done < int64_t{kRateHz} * kMusicSeconds; done += 1024) {
      xmp_play_buffer(context, buffer.data(), static_cast<int>(buffer.size() * 2), 0);
    }
    state.PauseTiming();
    benchmark::DoNotOptimize(buffer[0]);
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    state.ResumeTiming();
  }
  state.counters["music_s_per_host_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kMusicSeconds), benchmark::Counter::kIsRate);
}

#define QUIRN_MUSIC_BENCH(label, file)                                                   \
  BENCHMARK_CAPTURE(BM_PlayerOnVirtualCard, label, file)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(BM_PlayerTo48kHz, label, file)->Unit(benchmark::kMillisecond);       \
  BENCHMARK_CAPTURE(BM_Libxmp, label, file)->Unit(benchmark::kMillisecond)

QUIRN_MUSIC_BENCH(four_channels, "openmpt/test.mod");
QUIRN_MUSIC_BENCH(eight_channels, "micromod/TestModFive.mod");
QUIRN_MUSIC_BENCH(show_module_1, "quirn01.dat");
QUIRN_MUSIC_BENCH(show_module_2, "quirn02.dat");
QUIRN_MUSIC_BENCH(show_module_3, "quirn03.dat");
QUIRN_MUSIC_BENCH(show_module_4, "quirn04.dat");
QUIRN_MUSIC_BENCH(show_module_5, "quirn05.dat");

}  // namespace
