// The Mode-X layer's hot operations on the default 486-profile machine, in host time:
// pixels per second for MxPutPixel and full-page MxFillRect, pages per second for
// MxCopyPage. Each call also advances the virtual clock by its bus accesses.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "modex/modex.h"
#include "modex/mx_state.h"
#include "pc/machine.h"

namespace {

class ModexMachine {
 public:
  ModexMachine() : machine_(pc::MachineConfig{}), current_(machine_) {
    MxResetState();
    MxSetMode(0, 320, 200, 4);
  }
  ~ModexMachine() { MxResetState(); }

 private:
  pc::Machine machine_;
  pc::ScopedCurrentMachine current_;
};

void BM_MxPutPixel(benchmark::State& state) {
  ModexMachine machine;
  uint16_t x = 0, y = 0;
  uint8_t color = 0;
  for (auto _ : state) {
    MxPutPixel(x, y, color++);
    if (++x == 320) {
      x = 0;
      if (++y == 200) y = 0;
    }
  }
  state.counters["pixels_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MxPutPixel);

void BM_MxFillRectFullPage(benchmark::State& state) {
  ModexMachine machine;
  uint8_t color = 0;
  for (auto _ : state) MxFillRect(0, 0, 319, 199, color++);
  state.counters["pixels_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 320 * 200, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MxFillRectFullPage)->Unit(benchmark::kMicrosecond);

void BM_MxCopyPage(benchmark::State& state) {
  ModexMachine machine;
  uint16_t dest = 0;
  for (auto _ : state) {
    MxCopyPage(2, dest);
    dest = dest == 0 ? 1 : 0;
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pixels_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 320 * 200, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MxCopyPage)->Unit(benchmark::kMicrosecond);

}  // namespace
