// The player's public operations end to end on the virtual PC and card: start and stop,
// the start event, carry-over between modules, the fade-out, the sync word, and the sound
// the card renders from them.
#include <algorithm>
#include <cstdlib>

#include "music/card.h"
#include "music/music.h"
#include "music/sequencer.h"
#include "music_fixture.h"
#include "pc/access.h"
#include "pc/gus/gus.h"
#include "pc/heap.h"
#include "pc/observer.h"

namespace music_test {
namespace {

using music::g_player;

constexpr int64_t kMs = 1'000'000'000;

// Collects module-start events and the output's swing (largest minus smallest sample of
// either side) per 10 ms of virtual time. Stopped voices still put out the byte at their
// position, a constant level, so the swing is what is heard.
class Recorder : public pc::MachineObserver {
 public:
  void OnDemoEvent(const pc::DemoEvent& event) override {
    if (event.kind == pc::DemoEventKind::kModuleStart) {
      starts.push_back({std::string(event.name), event.value});
    }
  }
  void OnAudio(const pc::AudioBlock& block) override {
    rate_hz = block.rate_hz;
    if (left.size() < 1'000'000) {
      for (size_t f = 0; f < block.frame_count; ++f) left.push_back(block.samples[2 * f]);
    }
    for (size_t f = 0; f < block.frame_count; ++f) {
      const int64_t t_ps =
          block.start_ps + static_cast<int64_t>(f) * 1'000'000'000'000 / block.rate_hz;
      const size_t slot = static_cast<size_t>(t_ps / (10 * kMs));
      if (lows.size() <= slot) {
        lows.resize(slot + 1, {32767, 32767});
        highs.resize(slot + 1, {-32768, -32768});
      }
      for (int side = 0; side < 2; ++side) {
        const int value = block.samples[2 * f + side];
        lows[slot][side] = std::min(lows[slot][side], value);
        highs[slot][side] = std::max(highs[slot][side], value);
      }
    }
  }
  int Peak(int64_t from_ps, int64_t to_ps) const {
    int swing = 0;
    for (size_t s = static_cast<size_t>(from_ps / (10 * kMs));
         s < std::min(lows.size(), static_cast<size_t>(to_ps / (10 * kMs))); ++s) {
      for (int side = 0; side < 2; ++side) {
        swing = std::max(swing, highs[s][side] - lows[s][side]);
      }
    }
    return swing;
  }
  std::vector<std::pair<std::string, int>> starts;
  int rate_hz = 0;
  std::vector<int16_t> left;  // every left sample from power-on
  std::vector<std::array<int, 2>> lows;
  std::vector<std::array<int, 2>> highs;
};

class PlayerControlTest : public MusicTest {
 protected:
  PlayerControlTest() { machine_->AddObserver(&recorder_); }
  ~PlayerControlTest() override { machine_->RemoveObserver(&recorder_); }

  // One looped square-wave sample and a note on every row 0 of the 4 channels' first one.
  static TestModule Tune() {
    TestModule module;
    std::vector<uint8_t> square(512);
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 16) % 2 ? 0x60 : 0xA0;
    module.samples[0].data = square;
    module.samples[0].loop_start = 0;
    module.samples[0].loop_length = 256;
    module.samples[0].volume = 64;
    module.SetCell(0, 0, 0, 1, 428, 0, 0);
    return module;
  }
  Recorder recorder_;
};

TEST_F(PlayerControlTest, PlayReportsOnceAndStopRestoresTheTimer) {
  const pc::InterruptHandler original = pc::GetIntVec(8);
  Write("quirn01.dat", Tune());
  music::PlayModule("quirn01.dat");
  EXPECT_TRUE(g_player.TimerHooked);
  EXPECT_EQ(pc::GetIntVec(8), &music::TimerInterrupt);
  EXPECT_EQ(machine_->gus().mix_control(), 1);
  ASSERT_EQ(recorder_.starts.size(), 1u);
  EXPECT_EQ(recorder_.starts[0],
            (std::pair<std::string, int>{"quirn01.dat", 31}));  // loaded, 31-sample layout
  // The samples are in card memory.
  EXPECT_EQ(machine_->gus().dram().Read(0), 0xA0);
  EXPECT_EQ(machine_->gus().dram().Read(16), 0x60);
  music::StopModule();
  EXPECT_EQ(pc::GetIntVec(8), original);
  EXPECT_EQ(machine_->gus().mix_control(), 3);
  EXPECT_EQ(g_player.PatternData, nullptr);
  EXPECT_EQ(machine_->heap().block_count(), 0u);
}

TEST_F(PlayerControlTest, FailedLoadLeavesPlaybackStopped) {
  const pc::InterruptHandler original = pc::GetIntVec(8);
  music::PlayModule("missing.dat");
  EXPECT_FALSE(g_player.TimerHooked);
  EXPECT_EQ(pc::GetIntVec(8), original);
  ASSERT_EQ(recorder_.starts.size(), 1u);
  EXPECT_EQ(recorder_.starts[0], (std::pair<std::string, int>{"missing.dat", 0}));
  machine_->Delay(100 * kMs);
  EXPECT_EQ(g_player.SongTicks, 0u);
  music::StopModule();
  EXPECT_EQ(pc::GetIntVec(8), original);
}

TEST_F(PlayerControlTest, FileNameKeepsSixtyNineCharacters) {
  const std::string long_name(80, 'a');
  music::PlayModule(long_name);
  EXPECT_EQ(std::string(g_player.FileName.data()), std::string(69, 'a'));
  EXPECT_EQ(g_player.FileName[69], 0);
}

TEST_F(PlayerControlTest, NextModuleStartsFreshAndWritesItsOwnAddresses) {
  TestModule first = Tune();
  first.SetCell(0, 0, 1, 0, 0, 0xF, 0x03);
  first.SetCell(0, 0, 2, 0, 0, 0xF, 0x96);
  first.SetCell(0, 1, 3, 0, 0, 0xD, 0x20);  // a break still pending when it stops
  first.SetCell(0, 1, 0, 0, 0, 0x8, 0x42);
  Write("quirn01.dat", first);
  music::PlayModule("quirn01.dat");
  machine_->Delay(21 * kMs + 3 * 17 * kMs);  // row 0 and row 1 read at speed 3, 60 Hz
  EXPECT_EQ(g_player.Speed, 3);
  EXPECT_EQ(g_player.BreakRow, 20);
  music::StopModule();
  EXPECT_EQ(music::GetSyncValue(), 0x4208);

  // The second module's sample 1 is a different, shorter sample.
  TestModule second;
  second.samples[0].data = Ramp(300);
  second.SetCell(0, 0, 0, 1, 428, 0, 0);
  Write("quirn02.dat", second);
  std::vector<pc::PortAccess> trace;
  machine_->SetPortTrace(&trace);
  music::PlayModule("quirn02.dat");
  EXPECT_EQ(g_player.Speed, 6);
  EXPECT_EQ(g_player.TickIncrement, music::kDefaultTickIncrement);
  EXPECT_EQ(g_player.NextOrder, 0);
  machine_->Delay(30 * kMs);
  machine_->SetPortTrace(nullptr);
  EXPECT_EQ(g_player.CurrentRow, 1);  // the break did not carry over
  EXPECT_EQ(music::GetSyncValue(), 0x4208);
  uint16_t end_high = 0xFFFF;
  uint16_t end_low = 0xFFFF;
  for (const CardWrite& w : DecodeCardWrites(trace)) {
    if (w.voice == 0 && w.reg == 0x04) end_high = w.value;
    if (w.voice == 0 && w.reg == 0x05) end_low = w.value;
  }
  EXPECT_EQ(music::AddressFromPair(end_high, end_low), 299);
}

TEST_F(PlayerControlTest, NotesSoundAndStopSilences) {
  Write("quirn01.dat", Tune());
  music::PlayModule("quirn01.dat");
  machine_->Delay(300 * kMs);
  const int64_t stop_ps = machine_->now_ps();
  music::StopModule();
  machine_->Delay(100 * kMs);
  machine_->gus().Flush();
  // Silent before the first row's notes start (about 26 ms; the first slot holds the
  // output coming on), then the square wave sounds.
  EXPECT_EQ(recorder_.Peak(10 * kMs, 20 * kMs), 0);
  EXPECT_GT(recorder_.Peak(50 * kMs, 300 * kMs), 1000);
  EXPECT_EQ(recorder_.Peak(stop_ps + 10 * kMs, stop_ps + 100 * kMs), 0);
}

TEST_F(PlayerControlTest, FadeOutLowersTheLevelToSilenceWhileTheSongGoesOn) {
  Write("quirn01.dat", Tune());
  music::PlayModule("quirn01.dat");
  machine_->Delay(300 * kMs);
  const int64_t fade_ps = machine_->now_ps();
  music::FadeOutMusic();
  const int64_t faded_ps = machine_->now_ps();
  EXPECT_NEAR(static_cast<double>(faded_ps - fade_ps), 1000.0 * kMs, 5.0 * kMs);
  EXPECT_EQ(g_player.MasterVolume, 1);
  const uint32_t ticks = g_player.SongTicks;
  machine_->Delay(200 * kMs);
  EXPECT_GT(g_player.SongTicks, ticks);
  machine_->gus().Flush();
  const int before = recorder_.Peak(200 * kMs, fade_ps);
  const int middle = recorder_.Peak(fade_ps + 400 * kMs, fade_ps + 500 * kMs);
  const int after = recorder_.Peak(faded_ps + 50 * kMs, faded_ps + 200 * kMs);
  EXPECT_GT(before, 1000);
  EXPECT_LT(middle, before);
  EXPECT_LT(after, before / 50);
  music::StopModule();
}

TEST_F(PlayerControlTest, NoteSoundsAtItsPitch) {
  // C-2 (period 428) gives frequency control 278: 278 / 1024 sample steps per output frame
  // at 617,400 / 20 Hz, and the square wave repeats every 32 samples.
  Write("quirn01.dat", Tune());
  music::PlayModule("quirn01.dat");
  machine_->Delay(600 * kMs);
  machine_->gus().Flush();
  ASSERT_EQ(recorder_.rate_hz, 617400 / 20);
  const size_t from = static_cast<size_t>(recorder_.rate_hz / 10);  // 100 ms .. 600 ms
  const size_t to = static_cast<size_t>(recorder_.rate_hz * 6 / 10);
  ASSERT_GE(recorder_.left.size(), to);
  double mean = 0;
  for (size_t i = from; i < to; ++i) mean += recorder_.left[i];
  mean /= static_cast<double>(to - from);
  size_t first = 0;
  size_t last = 0;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (recorder_.left[i - 1] < mean && recorder_.left[i] >= mean) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  ASSERT_GT(crossings, 10);
  const double measured_hz =
      (crossings - 1) * static_cast<double>(recorder_.rate_hz) / static_cast<double>(last - first);
  const double expected_hz = 278.0 / 1024.0 * (617400.0 / 20.0) / 32.0;
  EXPECT_NEAR(measured_hz, expected_hz, expected_hz * 0.005);
  music::StopModule();
}

}  // namespace
}  // namespace music_test
