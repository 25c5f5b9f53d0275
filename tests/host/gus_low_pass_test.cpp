// The card's output low-pass: its corner near 8 kHz at every card rate, DC through
// untouched, the top octave clearly down, and the same stream whether filtered whole or in
// blocks; the stage leaves blocks alone when it is off, and a sink behind LowPassedObserver
// gets everything else unchanged.
#include "host/audio/gus_low_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace host {
namespace {

// The gain in dB of a steady sine at frequency_hz through a fresh filter at rate_hz.
double GainDb(int rate_hz, double frequency_hz) {
  const size_t frames = static_cast<size_t>(rate_hz);  // a second
  std::vector<int16_t> in(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const double phase = 2 * std::numbers::pi * frequency_hz * static_cast<double>(i) / rate_hz;
    in[2 * i] = in[2 * i + 1] = static_cast<int16_t>(std::lround(16000 * std::sin(phase)));
  }
  std::vector<int16_t> out(in.size());
  GusLowPass filter;
  filter.Process(rate_hz, in.data(), out.data(), frames);
  // The last half, long after the start-up transient.
  double sum_in = 0, sum_out = 0;
  for (size_t i = frames; i < 2 * frames; ++i) {
    sum_in += double(in[i]) * in[i];
    sum_out += double(out[i]) * out[i];
  }
  return 10 * std::log10(sum_out / sum_in);
}

struct RateCase {
  int rate_hz;  // the card's rate for some number of active voices
  bool has_14khz;
};
const RateCase kRates[] = {{617'400 / 32, false}, {617'400 / 20, true}, {617'400 / 14, true}};

TEST(GusLowPass, CornerNearEightKilohertzAtEveryCardRate) {
  for (const RateCase& c : kRates) {
    SCOPED_TRACE(c.rate_hz);
    EXPECT_NEAR(GainDb(c.rate_hz, 8'000), -3.0, 0.3);
    EXPECT_NEAR(GainDb(c.rate_hz, 1'000), 0.0, 0.1);
    if (c.has_14khz) {
      EXPECT_LT(GainDb(c.rate_hz, 14'000), -10.0);
    }
  }
}

TEST(GusLowPass, DirectCurrentPassesExactlyAndExtremesDoNotWrap) {
  GusLowPass filter;
  std::vector<int16_t> in(2 * 4000);
  for (size_t i = 0; i < 4000; ++i) {
    in[2 * i] = 12345;
    in[2 * i + 1] = -32768;
  }
  std::vector<int16_t> out(in.size());
  filter.Process(30'870, in.data(), out.data(), 4000);
  for (size_t i = 200; i < 4000; ++i) {
    ASSERT_EQ(out[2 * i], 12345) << i;
    ASSERT_EQ(out[2 * i + 1], -32768) << i;
  }
  // The step's overshoot saturates instead of wrapping round.
  for (size_t i = 0; i < 4000; ++i) ASSERT_LE(out[2 * i], 12345 * 6 / 5);
  for (size_t i = 0; i < 4000; ++i) ASSERT_LT(out[2 * i + 1], 0);
}

TEST(GusLowPass, BlocksGiveTheSameStreamAsOneWholeBufferInPlace) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<int16_t> noise(2 * 5000);
  for (int16_t& value : noise) value = static_cast<int16_t>(sample(random));
  std::vector<int16_t> whole(noise.size());
  GusLowPass one;
  one.Process(44'100, noise.data(), whole.data(), 5000);
  std::vector<int16_t> blocks = noise;
  GusLowPass many;
  const size_t sizes[] = {1, 310, 441, 7, 2000, 2241};
  size_t at = 0;
  for (size_t n : sizes) {
    many.Process(44'100, blocks.data() + 2 * at, blocks.data() + 2 * at, n);
    at += n;
  }
  ASSERT_EQ(at, 5000u);
  EXPECT_EQ(blocks, whole);
}

TEST(GusOutputStage, OffPassesTheCardsOwnSamplesOnFiltersIntoItsOwnBuffer) {
  const std::vector<int16_t> samples = {1000, -1000, 30000, -30000, 0, 0, 5, 5};
  const pc::AudioBlock block{30'870, 123, samples.data(), 4};
  GusOutputStage off(false);
  const pc::AudioBlock same = off.Apply(block);
  EXPECT_EQ(same.samples, samples.data());
  GusOutputStage on(true);
  const pc::AudioBlock filtered = on.Apply(block);
  EXPECT_NE(filtered.samples, samples.data());
  EXPECT_EQ(filtered.frame_count, 4u);
  EXPECT_EQ(filtered.start_ps, 123);
  EXPECT_EQ(filtered.rate_hz, 30'870);
  EXPECT_NE(filtered.samples[2], 30000);  // an impulse is smoothed
  EXPECT_EQ(samples[2], 30000);           // and the card's own buffer left as it was
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// Records what reaches it, as a sink behind the filter would.
class Sink : public pc::MachineObserver {
 public:
  bool WantsFrame(int64_t start_ps, int64_t) override { return start_ps > 0; }
  void OnFrame(const pc::Frame& frame) override { frame_number = frame.number; }
  void OnFrameBoundary(int64_t time_ps) override { boundary_ps = time_ps; }
  void OnDemoEvent(const pc::DemoEvent& event) override { event_index = event.index; }
  void OnAudio(const pc::AudioBlock& block) override {
    samples.assign(block.samples, block.samples + 2 * block.frame_count);
  }
  uint64_t frame_number = 0;
  int64_t boundary_ps = 0;
  int event_index = 0;
  std::vector<int16_t> samples;
};

TEST(LowPassedObserver, PassesEverythingOnAndTheSoundThroughTheFilter) {
  Sink sink;
  LowPassedObserver filtered(sink);
  EXPECT_TRUE(filtered.WantsFrame(5, 10));
  EXPECT_FALSE(filtered.WantsFrame(0, 10));
  pc::Frame frame;
  frame.number = 9;
  filtered.OnFrame(frame);
  filtered.OnFrameBoundary(77);
  filtered.OnDemoEvent(pc::DemoEvent{pc::DemoEventKind::kPartStart, 0, 4, "", 0});
  EXPECT_EQ(sink.frame_number, 9u);
  EXPECT_EQ(sink.boundary_ps, 77);
  EXPECT_EQ(sink.event_index, 4);
  const std::vector<int16_t> impulse = {20000, 20000, 0, 0, 0, 0};
  filtered.OnAudio(pc::AudioBlock{30'870, 0, impulse.data(), 3});
  std::vector<int16_t> expected(6);
  GusLowPass reference;
  reference.Process(30'870, impulse.data(), expected.data(), 3);
  EXPECT_EQ(sink.samples, expected);
  EXPECT_NE(sink.samples, impulse);
}

}  // namespace
}  // namespace host
