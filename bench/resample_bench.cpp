// How fast the host's converter turns the card's output (30,870 Hz, 20 voices) into the
// device's 48 kHz, side by side with libsamplerate's medium sinc, which passes about the same
// band: items are card frames, so items per second over 30,870 is the speed in seconds of
// music per second.
#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <cmath>
#include <vector>

#include "host/audio/resampler.h"

namespace {

constexpr int kCardRateHz = 30'870;
constexpr int kDeviceRateHz = 48'000;

std::vector<int16_t> CardBlock(size_t block_frames) {
  std::vector<int16_t> block(block_frames * 2);
  for (size_t i = 0; i < block_frames; ++i) {
    const auto v = static_cast<int16_t>(12000 * std::sin(0.2 * double(i)));
    block[2 * i] = v;
    block[2 * i + 1] = static_cast<int16_t>(-v);
  }
  return block;
}

void Count(benchmark::State& state, size_t block_frames) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * block_frames));
  state.counters["music_s_per_s"] = benchmark::Counter(
      double(state.iterations() * block_frames) / kCardRateHz, benchmark::Counter::kIsRate);
}

void BM_ResampleCardToDevice(benchmark::State& state) {
  const size_t block_frames = static_cast<size_t>(state.range(0));
  const std::vector<int16_t> block = CardBlock(block_frames);
  host::Resampler resampler(kDeviceRateHz);
  std::vector<int16_t> out;
  out.reserve(block_frames * 4 + 1024);
  for (auto _ : state) {
    out.clear();
    resampler.Process(kCardRateHz, block.data(), block_frames, out);
    benchmark::DoNotOptimize(out.data());
  }
  Count(state, block_frames);
}
BENCHMARK(BM_ResampleCardToDevice)->Arg(617)->Arg(4096);

// The same to 44.1 kHz, whose ratio (10/7) has a filter designed for it, on each path the
// CPU has (second argument: automatic, plain, AVX, AVX-512).
void BM_ResampleCardTo44k(benchmark::State& state) {
  const size_t block_frames = static_cast<size_t>(state.range(0));
  const auto path = static_cast<host::ResamplerPath>(state.range(1));
  if (!host::ResamplerPathSupported(path)) {
    state.SkipWithError("this CPU cannot run the path");
    return;
  }
  host::ForceResamplerPath(path);
  const std::vector<int16_t> block = CardBlock(block_frames);
  host::Resampler resampler(44'100);
  std::vector<int16_t> out;
  out.reserve(block_frames * 4 + 1024);
  for (auto _ : state) {
    out.clear();
    resampler.Process(kCardRateHz, block.data(), block_frames, out);
    benchmark::DoNotOptimize(out.data());
  }
  host::ForceResamplerPath(host::ResamplerPath::kAuto);
  Count(state, block_frames);
}
BENCHMARK(BM_ResampleCardTo44k)->ArgsProduct({{308, 4096}, {0, 1, 2, 3}});

// The same conversion through libsamplerate's medium sinc, as the host did before.
void BM_LibsamplerateMedium(benchmark::State& state) {
  const size_t block_frames = static_cast<size_t>(state.range(0));
  const std::vector<int16_t> block = CardBlock(block_frames);
  int error = 0;
  SRC_STATE* converter = src_new(SRC_SINC_MEDIUM_QUALITY, 2, &error);
  std::vector<float> in(block_frames * 2);
  std::vector<float> out(block_frames * 4 + 1024);
  std::vector<int16_t> samples(out.size());
  for (auto _ : state) {
    src_short_to_float_array(block.data(), in.data(), static_cast<int>(in.size()));
    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = static_cast<long>(block_frames);
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size() / 2);
    data.src_ratio = double(kDeviceRateHz) / kCardRateHz;
    src_process(converter, &data);
    src_float_to_short_array(out.data(), samples.data(),
                             static_cast<int>(data.output_frames_gen * 2));
    benchmark::DoNotOptimize(samples.data());
  }
  src_delete(converter);
  Count(state, block_frames);
}
BENCHMARK(BM_LibsamplerateMedium)->Arg(617)->Arg(4096);

}  // namespace
