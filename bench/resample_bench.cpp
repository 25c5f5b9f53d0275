// How fast the host's converter turns the card's output (30,870 Hz, 20 voices) into the
// device's 48 kHz: items are card frames, so items per second over 30,870 is the speed in
// seconds of music per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "host/resampler.h"

namespace {

void BM_ResampleCardToDevice(benchmark::State& state) {
  constexpr int kCardRateHz = 30'870;
  const size_t block_frames = static_cast<size_t>(state.range(0));
  std::vector<int16_t> block(block_frames * 2);
  for (size_t i = 0; i < block_frames; ++i) {
    const auto v = static_cast<int16_t>(12000 * std::sin(0.2 * double(i)));
    block[2 * i] = v;
    block[2 * i + 1] = static_cast<int16_t>(-v);
  }
  host::Resampler resampler(48'000);
  std::vector<int16_t> out;
  out.reserve(block_frames * 4 + 1024);
  for (auto _ : state) {
    out.clear();
    resampler.Process(kCardRateHz, block.data(), block_frames, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * block_frames));
  state.counters["music_s_per_s"] = benchmark::Counter(
      double(state.iterations() * block_frames) / kCardRateHz, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResampleCardToDevice)->Arg(617)->Arg(4096);

}  // namespace
