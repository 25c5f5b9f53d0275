// The whole program on the default machine, headless, with no frame rendered: how many
// virtual seconds run per second of host time (the speed of a timeline-only run), and the
// same with the music converted to 48 kHz as a WAV file is written. The show runs from the
// build's own quirn executable (its picture store) and the modules beside it.
//
// Side by side, the latched page copy that dominated the show before it became one
// rep movsb: a byte read and a byte write per address through the machine's bus, against
// Machine::CopyMemory8 doing the same accesses as a block. The figure is bytes per second.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "driver/demo_driver.h"
#include "host/audio/audio_sinks.h"
#include "pc/access.h"
#include "pc/machine.h"

namespace {

// The build directory is where this benchmark lives; quirn and its modules are there too.
pc::MachineConfig ShowConfig() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  pc::MachineConfig config;
  config.time_of_day_s = 12 * 3600;
  config.executable_path = self.parent_path() / "quirn";
  config.dos_directory = self.parent_path();
  return config;
}

bool ShowFilesPresent(benchmark::State& state) {
  const pc::MachineConfig config = ShowConfig();
  if (std::filesystem::exists(config.executable_path) &&
      std::filesystem::exists(config.dos_directory / "quirn01.dat")) {
    return true;
  }
  state.SkipWithError("build quirn-program first: quirn and its modules are missing");
  return false;
}

void BM_WholeShowHeadless(benchmark::State& state) {
  if (!ShowFilesPresent(state)) return;
  double virtual_seconds = 0;
  for (auto _ : state) {
    pc::Machine machine(ShowConfig());
    benchmark::DoNotOptimize(driver::RunProgram(machine));
    virtual_seconds += pc::PsToSeconds(machine.now_ps());
  }
  state.counters["virtual_s_per_host_s"] =
      benchmark::Counter(virtual_seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeShowHeadless)->Unit(benchmark::kMillisecond);

void BM_WholeShowWithWav(benchmark::State& state) {
  if (!ShowFilesPresent(state)) return;
  const std::filesystem::path wav = std::filesystem::temp_directory_path() / "quirn_bench_show.wav";
  double virtual_seconds = 0;
  for (auto _ : state) {
    pc::Machine machine(ShowConfig());
    host::WavRecorder recorder;
    if (!recorder.Open(wav)) {
      state.SkipWithError(recorder.error().c_str());
      return;
    }
    machine.AddObserver(&recorder);
    benchmark::DoNotOptimize(driver::RunProgram(machine));
    machine.RemoveObserver(&recorder);
    benchmark::DoNotOptimize(recorder.Finish());
    virtual_seconds += pc::PsToSeconds(machine.now_ps());
  }
  std::filesystem::remove(wav);
  state.counters["virtual_s_per_host_s"] =
      benchmark::Counter(virtual_seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeShowWithWav)->Unit(benchmark::kMillisecond);

// A Mode-X page copy through the latches (bit mask 00h, all planes) on the 486 profile.
void BM_LatchedPageCopy(benchmark::State& state, bool as_block) {
  constexpr uint32_t kPageBytes = 16000;
  pc::Machine machine(pc::MachineConfig{});
  pc::ScopedCurrentMachine current(machine);
  // The unchained 256-colour memory layout: planar reads and writes, the 64 KB window at
  // A0000, all planes enabled, bit mask 00h so that every write stores the latches.
  pc::Out8(0x3C2, 0x63);
  pc::Out16(0x3C4, 0x0604);
  pc::Out16(0x3C4, 0x0F02);
  pc::Out16(0x3CE, 0x4005);
  pc::Out16(0x3CE, 0x0506);
  pc::Out16(0x3CE, 0x0008);
  const uint32_t source = 0xA0000, dest = 0xA0000 + kPageBytes;
  for (auto _ : state) {
    if (as_block) {
      machine.CopyMemory8(source, dest, kPageBytes);
    } else {
      for (uint32_t i = 0; i < kPageBytes; ++i) {
        machine.WriteMemory8(dest + i, machine.ReadMemory8(source + i));
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPageBytes));
}
BENCHMARK_CAPTURE(BM_LatchedPageCopy, one_access_at_a_time, false);
BENCHMARK_CAPTURE(BM_LatchedPageCopy, rep_movsb_block, true);

}  // namespace
