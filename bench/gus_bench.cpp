// How fast the virtual GF1 mixes: 8 and 20 looping voices at 20 active voices (30,870 Hz),
// items are output frames, so frames per second of host time; music_s_per_s divides that
// by the card's rate.
#include <benchmark/benchmark.h>

#include <vector>

#include "pc/access.h"
#include "pc/gus/gus.h"
#include "pc/machine.h"
#include "pc/observer.h"

namespace {

void Reg8(uint8_t reg, uint8_t value) {
  pc::Out8(0x323, reg);
  pc::Out8(0x325, value);
}
void Reg16(uint8_t reg, uint16_t value) {
  pc::Out8(0x323, reg);
  pc::Out16(0x324, value);
}
void SetAddress(uint8_t high_reg, uint32_t address) {
  Reg16(high_reg, static_cast<uint16_t>((address >> 7) & 0x1FFF));
  Reg16(static_cast<uint8_t>(high_reg + 1), static_cast<uint16_t>((address & 0x7F) << 9));
}

void BM_GusMixLoopingVoices(benchmark::State& state) {
  const int playing = static_cast<int>(state.range(0));
  pc::MachineConfig config;
  config.profile = pc::CostProfileId::kInstant;
  pc::Machine machine(config);
  pc::ScopedCurrentMachine current(machine);
  Reg8(0x4C, 0);
  Reg8(0x4C, 1);
  Reg8(0x0E, 0xD3);
  Reg8(0x4C, 7);
  pc::Out8(0x220, 1);
  // A 4 KB pseudo-random sample per voice, looped, at assorted pitches and volumes.
  uint32_t seed = 12345;
  for (int v = 0; v < playing; ++v) {
    const uint32_t base = 0x1000u * static_cast<uint32_t>(v + 1);
    Reg16(0x43, static_cast<uint16_t>(base & 0xFFFF));
    Reg8(0x44, static_cast<uint8_t>(base >> 16));
    for (uint32_t i = 0; i < 4096; ++i) {
      seed = seed * 1103515245u + 12345u;
      Reg16(0x43, static_cast<uint16_t>((base + i) & 0xFFFF));
      pc::Out8(0x327, static_cast<uint8_t>(seed >> 24));
    }
    pc::Out8(0x322, static_cast<uint8_t>(v));
    SetAddress(0x0A, base);
    SetAddress(0x02, base + 100);
    SetAddress(0x04, base + 4000);
    Reg16(0x01, static_cast<uint16_t>(300 + 97 * v));
    Reg16(0x09, static_cast<uint16_t>(0xD000 + 0x100 * v));
    Reg8(0x0C, static_cast<uint8_t>(v % 16));
    Reg8(0x00, 0x08);
  }
  constexpr int64_t kFrames = 4096;
  std::vector<int16_t> out(kFrames * 2);
  for (auto _ : state) {
    machine.gus().RenderFrames(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["music_s_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kFrames) / machine.gus().output_rate_hz(),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GusMixLoopingVoices)->Arg(8)->Arg(20);

}  // namespace
