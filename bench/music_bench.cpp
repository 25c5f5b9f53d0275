// Rendering music to PCM, side by side: the show's player on the virtual card (20 voices at
// 30,870 Hz, the card mixing every output frame) against libxmp at 44.1 kHz with linear
// interpolation, on a 4-channel and an 8-channel module. Loading is not timed.
// (Both players loop the song, so every iteration renders ten more seconds of music.) The figure
// is seconds of music per second of host time.
#include <benchmark/benchmark.h>
#include <xmp.h>

#include <filesystem>
#include <string>
#include <vector>

#include "music/music.h"
#include "pc/machine.h"

namespace {

constexpr int kMusicSeconds = 10;

std::string ModulePath(const char* name) {
  return std::string(QUIRN_SOURCE_DIR) + "/../shared/data/mods/" + name;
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

void BM_PlayerOnVirtualCard(benchmark::State& state, const char* name) {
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
  SampleSink sink;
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

BENCHMARK_CAPTURE(BM_PlayerOnVirtualCard, four_channels, "openmpt/test.mod")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libxmp, four_channels, "openmpt/test.mod")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayerOnVirtualCard, eight_channels, "micromod/Origin.mod")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libxmp, eight_channels, "micromod/Origin.mod")->Unit(benchmark::kMillisecond);

}  // namespace
