// The whole program on the default machine, headless, with no frame rendered: how many
// virtual seconds run per second of host time (the speed of a timeline-only run).
#include <benchmark/benchmark.h>

#include "driver/demo_driver.h"
#include "pc/machine.h"

namespace {

void BM_WholeShowHeadless(benchmark::State& state) {
  double virtual_seconds = 0;
  for (auto _ : state) {
    pc::MachineConfig config;
    pc::Machine machine(config);
    benchmark::DoNotOptimize(driver::RunProgram(machine));
    virtual_seconds += pc::PsToSeconds(machine.now_ps());
  }
  state.counters["virtual_s_per_host_s"] =
      benchmark::Counter(virtual_seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeShowHeadless)->Unit(benchmark::kMillisecond);

}  // namespace
