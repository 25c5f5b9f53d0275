// The seek gate: closed until the first frame boundary after the chosen part starts, then
// the watchers see whole frames, later boundaries, the sound from the start on (trimmed,
// and shifted for those that count from the start) and the demo's events; on a machine,
// the frames watched from a part on are the frames a full run shows there.
#include "host/session/seek.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver/demo_driver.h"
#include "pc/access.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "pc/time.h"
#include "pc/vga/vga.h"

namespace host {
namespace {

using Kind = pc::DemoEventKind;
constexpr int64_t kMs = pc::kPsPerMs;

// Writes down what reaches it.
struct Watcher : pc::MachineObserver {
  bool wants = true;
  std::vector<int64_t> asked_ps;
  std::vector<uint64_t> frames;
  std::vector<int64_t> boundaries_ps;
  std::vector<Kind> events;
  std::vector<pc::AudioBlock> blocks;
  std::vector<int16_t> first_samples;
  bool WantsFrame(int64_t start_ps, int64_t) override {
    asked_ps.push_back(start_ps);
    return wants;
  }
  void OnFrame(const pc::Frame& frame) override { frames.push_back(frame.number); }
  void OnFrameBoundary(int64_t time_ps) override { boundaries_ps.push_back(time_ps); }
  void OnDemoEvent(const pc::DemoEvent& event) override { events.push_back(event.kind); }
  void OnAudio(const pc::AudioBlock& block) override {
    blocks.push_back(block);
    first_samples.push_back(block.samples[0]);
  }
};

pc::Frame FrameNumbered(uint64_t number) {
  pc::Frame frame;
  frame.number = number;
  return frame;
}

// Frame k runs from 10k to 10(k + 1) ms; part 2 starts at 25 ms, in frame 2.
void RunFrames(SeekGate& gate, int count) {
  for (int k = 0; k < count; ++k) {
    const int64_t start_ps = 10 * k * kMs;
    if (gate.WantsFrame(start_ps, start_ps + 10 * kMs)) gate.OnFrame(FrameNumbered(k));
    if (k == 2) gate.OnDemoEvent(pc::DemoEvent{Kind::kPartStart, 25 * kMs, 2, "Second", 0});
    gate.OnFrameBoundary(start_ps + 10 * kMs);
  }
}

TEST(SeekGate, OpensAtTheFirstBoundaryAfterThePartStarts) {
  SeekGate gate(2);
  Watcher watcher, picky;
  picky.wants = false;
  gate.AddWatcher(&watcher);
  gate.AddWatcher(&picky);
  int opened = 0;
  gate.OnOpen([&] { ++opened; });
  gate.OnDemoEvent(pc::DemoEvent{Kind::kPartStart, 1 * kMs, 1, "First", 0});
  RunFrames(gate, 6);
  EXPECT_EQ(opened, 1);
  ASSERT_TRUE(gate.open());
  EXPECT_EQ(gate.start_ps(), 30 * kMs);
  EXPECT_EQ(gate.start_frame(), 3u);
  // Frames 3, 4 and 5 only, to the watcher that wanted them; the boundaries after the
  // opening one; the part's start came before watching did.
  EXPECT_EQ(watcher.frames, (std::vector<uint64_t>{3, 4, 5}));
  EXPECT_EQ(watcher.asked_ps, (std::vector<int64_t>{30 * kMs, 40 * kMs, 50 * kMs}));
  EXPECT_TRUE(picky.frames.empty());
  EXPECT_EQ(watcher.boundaries_ps, (std::vector<int64_t>{40 * kMs, 50 * kMs, 60 * kMs}));
  EXPECT_TRUE(watcher.events.empty());
  gate.OnDemoEvent(pc::DemoEvent{Kind::kPartEnd, 61 * kMs, 2, "Second", 0});
  EXPECT_EQ(watcher.events, (std::vector<Kind>{Kind::kPartEnd}));
  // A callback for an open gate runs at once.
  gate.OnOpen([&] { opened += 10; });
  EXPECT_EQ(opened, 11);
}

TEST(SeekGate, FromPowerOnEverythingPasses) {
  SeekGate gate(0);
  Watcher watcher;
  gate.AddWatcher(&watcher);
  ASSERT_TRUE(gate.open());
  RunFrames(gate, 3);
  EXPECT_EQ(watcher.frames, (std::vector<uint64_t>{0, 1, 2}));
  EXPECT_EQ(watcher.boundaries_ps.size(), 3u);
  EXPECT_EQ(gate.start_ps(), 0);
  gate.RemoveWatcher(&watcher);
  RunFrames(gate, 1);
  EXPECT_EQ(watcher.frames.size(), 3u);
}

TEST(SeekGate, SoundFromTheStartOnTrimmedAndShiftedForThoseCountingFromIt) {
  SeekGate gate(2);
  Watcher machine_time, from_start;
  gate.AddWatcher(&machine_time, SeekGate::AudioTime::kMachine);
  gate.AddWatcher(&from_start, SeekGate::AudioTime::kFromStart);
  // 1 kHz, sample k holds the value k; blocks of 20 ms.
  std::vector<int16_t> samples;
  for (int k = 0; k < 20; ++k) samples.insert(samples.end(), {int16_t(k), int16_t(k)});
  gate.OnAudio(pc::AudioBlock{1000, 0, samples.data(), 20});
  RunFrames(gate, 4);                                                // opens at 30 ms
  gate.OnAudio(pc::AudioBlock{1000, 20 * kMs, samples.data(), 20});  // 20..39 ms
  gate.OnAudio(pc::AudioBlock{1000, 40 * kMs, samples.data(), 20});
  ASSERT_EQ(machine_time.blocks.size(), 2u);
  // The straddling block from its sample at 30 ms on: value 10.
  EXPECT_EQ(machine_time.blocks[0].start_ps, 30 * kMs);
  EXPECT_EQ(machine_time.blocks[0].frame_count, 10u);
  EXPECT_EQ(machine_time.first_samples[0], 10);
  EXPECT_EQ(machine_time.blocks[1].start_ps, 40 * kMs);
  ASSERT_EQ(from_start.blocks.size(), 2u);
  EXPECT_EQ(from_start.blocks[0].start_ps, 0);
  EXPECT_EQ(from_start.blocks[1].start_ps, 10 * kMs);
  EXPECT_EQ(from_start.first_samples[0], 10);
}

// A small program of three "parts", each its own picture for a while, with the timer and
// the beam running as in any run.
void ThreePartProgram() {
  pc::BiosSetVideoMode(0x13);
  for (int part = 1; part <= 3; ++part) {
    pc::Report(Kind::kPartStart, part, "Part");
    for (int step = 0; step < 12; ++step) {
      for (uint16_t offset = 0; offset < 64000; offset += 397) {
        pc::VideoWrite8(offset, static_cast<uint8_t>(part * 40 + step + offset % 7));
      }
      pc::Delay(9);
    }
    pc::Report(Kind::kPartEnd, part, "Part");
  }
}

struct FrameDigest {
  uint64_t number = 0;
  int64_t start_ps = 0;
  uint64_t hash = 0;
  bool operator==(const FrameDigest&) const = default;
};

struct DigestWatcher : pc::MachineObserver {
  std::vector<FrameDigest> frames;
  bool WantsFrame(int64_t, int64_t) override { return true; }
  void OnFrame(const pc::Frame& frame) override {
    uint64_t hash = 1469598103934665603ULL;
    for (uint32_t pixel : frame.pixels) hash = (hash ^ pixel) * 1099511628211ULL;
    frames.push_back(FrameDigest{frame.number, frame.start_ps, hash});
  }
};

std::vector<FrameDigest> Watch(int from_part) {
  pc::Machine machine(pc::MachineConfig{});
  SeekGate gate(from_part);
  DigestWatcher watcher;
  gate.AddWatcher(&watcher);
  machine.AddObserver(&gate);
  driver::RunProgram(machine, &ThreePartProgram);
  return watcher.frames;
}

TEST(SeekGate, FramesFromAPartOnAreThoseOfAFullRun) {
  const std::vector<FrameDigest> full = Watch(0);
  const std::vector<FrameDigest> seeked = Watch(2);
  ASSERT_GT(full.size(), 20u);
  ASSERT_FALSE(seeked.empty());
  ASSERT_LT(seeked.size(), full.size());
  // The same frames, to the pixel and the picosecond, from the seek point to the end.
  const std::vector<FrameDigest> tail(full.end() - static_cast<std::ptrdiff_t>(seeked.size()),
                                      full.end());
  EXPECT_EQ(seeked, tail);
  EXPECT_NE(seeked.front().hash, full.front().hash);
}

}  // namespace
}  // namespace host
