// The recording's picture conversion: a Mode-X frame (320x400 and 320x240 scanlines, noise
// so nothing repeats) scaled and converted to 4:2:0 at 1600x1200 and 1920x1080 (pillarbox
// size 1440x1080), as one converter thread does it per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/record/media_encoder.h"

namespace {

void ConvertFrame(benchmark::State& state) {
  const int source_width = static_cast<int>(state.range(0));
  const int source_height = static_cast<int>(state.range(1));
  const int width = static_cast<int>(state.range(2));
  const int height = static_cast<int>(state.range(3));
  std::vector<uint32_t> source(static_cast<size_t>(source_width * source_height));
  uint32_t seed = 12345;
  for (uint32_t& pixel : source) {
    seed = seed * 1664525u + 1013904223u;
    pixel = seed >> 8;
  }
  host::PictureConverter converter(host::MediaKind::kMp4, width, height);
  std::vector<uint8_t> out;
  for (auto _ : state) {
    converter.Convert(source.data(), source_width, source_height, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ConvertFrame)
    ->Args({320, 400, 1600, 1200})
    ->Args({320, 240, 1600, 1200})
    ->Args({320, 400, 1440, 1080})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
