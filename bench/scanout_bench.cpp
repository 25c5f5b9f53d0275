// VGA device speed: a whole Mode-X frame scanned out (frames per second of host time), a
// text frame, a frame rendered for an observer along the machine's timeline, and the raw
// video-memory write path (writes per second) as the Mode-X layer drives it.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "pc/access.h"
#include "pc/machine.h"
#include "pc/observer.h"
#include "pc/vga/vga.h"

namespace {

void WriteIndexed(uint16_t port, uint8_t index, uint8_t value) {
  pc::Out8(port, index);
  pc::Out8(static_cast<uint16_t>(port + 1), value);
}

// Mode 13h's registers, then unchained with the 320-pixel, 400-line, single-scan lists.
void ProgramModeX320x400() {
  static const uint8_t kCrtc[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                    0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                    0x8F, 0x28, 0x00, 0x96, 0xB9, 0xE3, 0xFF};
  static const uint8_t kGc[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
  pc::Out8(0x3C2, 0x63);
  WriteIndexed(0x3C4, 0x00, 0x03);
  WriteIndexed(0x3C4, 0x01, 0x01);
  WriteIndexed(0x3C4, 0x02, 0x0F);
  WriteIndexed(0x3C4, 0x04, 0x06);
  WriteIndexed(0x3D4, 0x11, 0x0E);
  for (uint8_t i = 0; i < 25; ++i) WriteIndexed(0x3D4, i, kCrtc[i]);
  for (uint8_t i = 0; i < 9; ++i) WriteIndexed(0x3CE, i, kGc[i]);
  pc::In8(0x3DA);
  for (uint8_t i = 0; i < 16; ++i) {
    pc::Out8(0x3C0, i);
    pc::Out8(0x3C0, i);
  }
  pc::Out8(0x3C0, 0x10);
  pc::Out8(0x3C0, 0x41);
  pc::Out8(0x3C0, 0x20);
  pc::Out8(0x3C8, 0);
  for (int i = 0; i < 768; ++i) pc::Out8(0x3C9, static_cast<uint8_t>(i * 7));
}

void FillPlanes(pc::Vga& vga) {
  for (uint32_t a = 0; a < 65536; ++a) {
    for (int p = 0; p < 4; ++p) {
      vga.SetPlaneByte(p, static_cast<uint16_t>(a), static_cast<uint8_t>(a * 3 + p));
    }
  }
}

pc::MachineConfig Instant() {
  pc::MachineConfig config;
  config.profile = pc::CostProfileId::kInstant;
  return config;
}

void BM_ScanOutModeXFrame(benchmark::State& state) {
  pc::Machine machine(Instant());
  pc::ScopedCurrentMachine current(machine);
  ProgramModeX320x400();
  FillPlanes(machine.vga());
  pc::Frame frame;
  for (auto _ : state) {
    machine.vga().RenderNow(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());  // frames
  state.counters["pixels"] = static_cast<double>(frame.width) * frame.height;
}
BENCHMARK(BM_ScanOutModeXFrame);

void BM_ScanOutTextFrame(benchmark::State& state) {
  pc::Machine machine(Instant());  // the BIOS leaves text mode 3
  pc::ScopedCurrentMachine current(machine);
  for (uint32_t i = 0; i < 4000; i += 2) {
    machine.vga().SetPlaneByte(0, static_cast<uint16_t>(i), static_cast<uint8_t>('A' + i % 26));
    machine.vga().SetPlaneByte(1, static_cast<uint16_t>(i), static_cast<uint8_t>(i));
  }
  pc::Frame frame;
  for (auto _ : state) {
    machine.vga().RenderNow(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScanOutTextFrame);

class WantEveryFrame : public pc::MachineObserver {
 public:
  bool WantsFrame(int64_t, int64_t) override { return true; }
  void OnFrame(const pc::Frame& frame) override { benchmark::DoNotOptimize(frame.pixels[0]); }
};

// One frame of the timeline with a sink attached: catch-up at frame end plus the frame
// bookkeeping; a per-frame DAC write forces one mid-frame catch-up as well.
void BM_ObservedTimelineFrame(benchmark::State& state) {
  pc::Machine machine(Instant());
  pc::ScopedCurrentMachine current(machine);
  ProgramModeX320x400();
  FillPlanes(machine.vga());
  WantEveryFrame sink;
  machine.AddObserver(&sink);
  machine.Delay(machine.vga().frame_end_ps() - machine.now_ps());
  for (auto _ : state) {
    const int64_t start_ps = machine.vga().frame_start_ps();
    const int64_t end_ps = machine.vga().frame_end_ps();
    machine.Delay((end_ps - start_ps) / 2);
    pc::Out8(0x3C8, 1);
    pc::Out8(0x3C9, 0x3F);
    machine.Delay(end_ps - machine.now_ps());
  }
  machine.RemoveObserver(&sink);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObservedTimelineFrame);

// A double-buffered loop's wait for the retrace on the default cost profile: the polls of
// input status 1 that idle skipping leaves, per displayed frame.
void BM_RetraceWaitFrame(benchmark::State& state) {
  pc::Machine machine(pc::MachineConfig{});
  pc::ScopedCurrentMachine current(machine);
  ProgramModeX320x400();
  uint64_t polls = 0;
  for (auto _ : state) {
    while (pc::In8(0x3DA) & 0x08) ++polls;
    while (!(pc::In8(0x3DA) & 0x08)) ++polls;
  }
  state.SetItemsProcessed(state.iterations());  // frames
  state.counters["polls_per_frame"] =
      static_cast<double>(polls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RetraceWaitFrame);

// The device's own byte write, plain write mode 0 (the fast path).
void BM_VgaWriteMemory(benchmark::State& state) {
  pc::Machine machine(Instant());
  pc::ScopedCurrentMachine current(machine);
  ProgramModeX320x400();
  pc::Vga& vga = machine.vga();
  uint32_t offset = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1024; ++i) {
      vga.WriteMemory(0xA0000 + (offset & 0xFFFF), static_cast<uint8_t>(offset));
      ++offset;
    }
  }
  benchmark::DoNotOptimize(vga.PlaneByte(0, 1));
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_VgaWriteMemory);

// The same through the machine's bus, as demo code writes (cost accounting, safe point).
void BM_BusVideoWrite8(benchmark::State& state) {
  pc::Machine machine(Instant());
  pc::ScopedCurrentMachine current(machine);
  ProgramModeX320x400();
  uint32_t offset = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1024; ++i) {
      pc::VideoWrite8(static_cast<uint16_t>(offset), static_cast<uint8_t>(offset));
      ++offset;
    }
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_BusVideoWrite8);

// MxPutPixel's pattern: the map mask OUT, then one byte written.
void BM_PutPixelPattern(benchmark::State& state) {
  pc::Machine machine(Instant());
  pc::ScopedCurrentMachine current(machine);
  ProgramModeX320x400();
  uint32_t x = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1024; ++i) {
      pc::Out16(0x3C4, static_cast<uint16_t>(0x02 | (0x100 << (x & 3))));
      pc::VideoWrite8(static_cast<uint16_t>(x >> 2), static_cast<uint8_t>(x));
      ++x;
    }
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_PutPixelPattern);

// The Mode-X latch copy: bit mask 0, one byte read and one written per four pixels.
void BM_LatchCopy(benchmark::State& state) {
  pc::Machine machine(Instant());
  pc::ScopedCurrentMachine current(machine);
  ProgramModeX320x400();
  WriteIndexed(0x3CE, 0x08, 0x00);
  uint32_t offset = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1024; ++i) {
      pc::VideoRead8(static_cast<uint16_t>(offset));
      pc::VideoWrite8(static_cast<uint16_t>(offset + 32000), 0);
      ++offset;
    }
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_LatchCopy);

}  // namespace
