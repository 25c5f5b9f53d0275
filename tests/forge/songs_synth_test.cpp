// The instrument synthesis: pitched kinds sound C at note C-2 and loop seamlessly on the
// card (the byte at the loop end repeats the one before the loop start, and the wrap is no
// bigger a step than the wave makes itself); drums are one-shot and end in silence; unknown
// kinds and parameters are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "forge/music/instrument.h"
#include "forge/music/sample_loop.h"

namespace {

// The lag (in samples) that best repeats the loop, searched around the expected period.
double BestLag(const std::vector<int8_t>& data, size_t begin, size_t length, double expected) {
  double best = 0, best_score = -1e30;
  for (int lag = int(expected * 0.8); lag <= int(expected * 1.25) + 1; ++lag) {
    double score = 0, energy = 0;
    for (size_t i = begin; i + size_t(lag) < begin + length; ++i) {
      score += double(data[i]) * data[i + size_t(lag)];
      energy += double(data[i + size_t(lag)]) * data[i + size_t(lag)];
    }
    score /= std::sqrt(std::max(energy, 1.0));
    if (score > best_score) best_score = score, best = lag;
  }
  return best;
}

void ExpectSeamless(const forge::SynthSample& s) {
  ASSERT_GT(s.loop_length, 2u);
  ASSERT_EQ(s.loop_start % 2, 0u);
  ASSERT_EQ(s.loop_length % 2, 0u);
  ASSERT_EQ(s.loop_start + s.loop_length, s.data.size());
  const size_t first = s.loop_start - 1;  // the card loops over (first, last]
  const size_t last = s.loop_start + s.loop_length - 1;
  EXPECT_EQ(s.data[last], s.data[first]);
  int largest = 0;
  for (size_t i = first + 1; i <= last; ++i)
    largest = std::max(largest, std::abs(s.data[i] - s.data[i - 1]));
  // After the wrap the card goes on from first to first + 1.
  EXPECT_LE(std::abs(s.data[first + 1] - s.data[last]), largest);
  EXPECT_LE(std::abs(s.data[last] - s.data[last - 1]), largest);
}

TEST(SongsSynthTest, PitchedKindsAreInTuneAndLoopSeamlessly) {
  struct Case {
    const char* kind;
    double rate_hz;
    double octave;
  };
  const Case kCases[] = {{"bass", 8363, -1},      {"pulsebass", 8363, -1}, {"sub", 8363, -1},
                         {"pad", 16726, -1},      {"lead", 16726, 0},      {"sawlead", 16726, 0},
                         {"chip", 16726, 0},      {"aah", 16726, 0},       {"strings", 16726, -1},
                         {"choir", 16726, 0},     {"brass", 16726, -1},    {"fmbass", 8363, -1},
                         {"fingerbass", 8363, -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    forge::InstrumentRecipe recipe{c.kind, {{"octave", c.octave}}};
    forge::SynthSample s;
    std::string error;
    ASSERT_TRUE(forge::Synthesize(recipe, s, error)) << error;
    ExpectSeamless(s);
    // The loop holds the sound throughout: no eighth of it falls near silence.
    std::vector<double> eighths(8, 0.0);
    for (size_t i = 0; i < s.loop_length; ++i) {
      const double v = s.data[s.loop_start - 1 + i];
      eighths[i * 8 / s.loop_length] += v * v;
    }
    const double mean = (eighths[0] + eighths[1] + eighths[2] + eighths[3] + eighths[4] +
                         eighths[5] + eighths[6] + eighths[7]) /
                        8;
    for (double e : eighths) EXPECT_GT(e, 0.05 * mean);
    const double period =
        c.rate_hz / (forge::kMiddleCHz * c.rate_hz / forge::kBaseRateHz * std::pow(2.0, c.octave));
    const double lag = BestLag(s.data, s.loop_start, s.loop_length, period);
    EXPECT_NEAR(lag, period, period * 0.03 + 1);
  }
}

TEST(SongsSynthTest, DrumsAndStruckSoundsAreOneShotAndEndSilent) {
  for (const char* kind : {"kick", "snare", "hat", "openhat", "clap", "tom", "crash", "sleigh",
                           "pluck", "bell", "piano", "epiano"}) {
    SCOPED_TRACE(kind);
    forge::SynthSample s;
    std::string error;
    ASSERT_TRUE(forge::Synthesize({kind, {}}, s, error)) << error;
    EXPECT_EQ(s.loop_length, 0u);
    EXPECT_EQ(s.data.size() % 2, 0u);
    int peak = 0;
    for (int8_t v : s.data) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GE(peak, 120);  // normalised near full scale
    EXPECT_LE(std::abs(s.data.back()), 1);
  }
}

TEST(SongsSynthTest, SamplesStartOnZeroAndCarryNoDc) {
  // A signal well off centre, both as a one-shot and as a loop.
  std::vector<double> offset(6000);
  for (size_t i = 0; i < offset.size(); ++i)
    offset[i] = 0.6 + 0.3 * std::sin(double(i) * 0.05) * std::exp(-double(i) / 3000.0);
  const forge::SynthSample shot = forge::FinishOneShot(offset, 16726);
  EXPECT_EQ(shot.data[0], 0);
  EXPECT_LE(std::abs(forge::SampleDc(shot.data, 0, 0)), 1.0);
  const forge::SynthSample loop = forge::FinishLooped(offset, 2000, 2000, 400, false);
  EXPECT_EQ(loop.data[0], 0);
  EXPECT_LE(std::abs(forge::SampleDc(loop.data, loop.loop_start, loop.loop_length)), 0.5);
  ExpectSeamless(loop);
  // Every kind, with a kit's own seed: the same holds, and two seeds give two sounds.
  for (const char* kind : {"kick", "snare", "hat", "clap", "crash", "pulsebass", "fmbass", "brass",
                           "strings", "piano"}) {
    SCOPED_TRACE(kind);
    forge::SynthSample s, other;
    std::string error;
    ASSERT_TRUE(forge::Synthesize({kind, {}}, s, error)) << error;
    EXPECT_EQ(s.data[0], 0);
    EXPECT_LE(std::abs(forge::SampleDc(s.data, s.loop_start, s.loop_length)),
              s.loop_length > 2 ? 0.5 : 1.0);
    if (std::string(kind) == "hat" || std::string(kind) == "snare") {
      ASSERT_TRUE(forge::Synthesize({kind, {{"seed", 7}}}, other, error));
      EXPECT_NE(s.data, other.data);
    }
  }
}

TEST(SongsSynthTest, UnknownKindsAndParametersAreRefused) {
  forge::SynthSample s;
  std::string error;
  EXPECT_FALSE(forge::Synthesize({"banjo", {}}, s, error));
  EXPECT_EQ(error, "unknown instrument kind \"banjo\"");
  EXPECT_FALSE(forge::Synthesize({"kick", {{"cutof", 100}}}, s, error));
  EXPECT_EQ(error, "kind kick has no parameter \"cutof\"");
}

TEST(SongsSynthTest, LoopCrossfadeLandsOnTheLoopStart) {
  // A ramp is as unlike a loop as a signal gets: the seam must still be continuous.
  std::vector<double> ramp(4000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = double(i) / 4000 - 0.5;
  const forge::SynthSample s = forge::FinishLooped(ramp, 1000, 2000, 500, false);
  // Two bytes later than asked: the sample starts on a pair of zero bytes.
  EXPECT_EQ(s.loop_start, 1002u);
  EXPECT_EQ(s.loop_length, 2000u);
  ExpectSeamless(s);
}

}  // namespace
