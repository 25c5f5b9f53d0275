// The card-rate to device-rate converter: pitch and level kept, no seams between blocks,
// every input frame used, the band passed and its images stopped at 44.1 and 48 kHz, and a
// rate change taking effect from its block on.
#include "host/audio/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace host {
namespace {

constexpr int kCardRateHz = 30'870;
constexpr int kDeviceRateHz = 48'000;

// frame_count stereo frames of a sine (left) and its negation (right) at amplitude.
std::vector<int16_t> Sine(double frequency_hz, int rate_hz, size_t frame_count, double amplitude,
                          size_t first_frame = 0) {
  std::vector<int16_t> samples(frame_count * 2);
  for (size_t i = 0; i < frame_count; ++i) {
    const double phase = 2 * std::numbers::pi * frequency_hz * double(first_frame + i) / rate_hz;
    const auto value = static_cast<int16_t>(std::lround(amplitude * std::sin(phase)));
    samples[2 * i] = value;
    samples[2 * i + 1] = static_cast<int16_t>(-value);
  }
  return samples;
}

// The frequency of the left channel over [begin, end) from its rising zero crossings,
// interpolated between samples.
double MeasuredFrequency(const std::vector<int16_t>& out, size_t begin, size_t end, int rate_hz) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = begin + 1; i < end; ++i) {
    const double a = out[2 * (i - 1)], b = out[2 * i];
    if (a < 0 && b >= 0) {
      const double at = double(i - 1) + a / (a - b);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * rate_hz / (last - first);
}

double Rms(const std::vector<int16_t>& out, size_t begin, size_t end) {
  double sum = 0;
  for (size_t i = begin; i < end; ++i) sum += double(out[2 * i]) * out[2 * i];
  return std::sqrt(sum / double(end - begin));
}

// Feeds a sine in blocks of varying size, as the card's flushes deliver it.
std::vector<int16_t> ConvertInBlocks(Resampler& resampler, double frequency_hz, int rate_hz,
                                     size_t total_frames, size_t& fed) {
  std::vector<int16_t> out;
  const size_t kBlockSizes[] = {617, 1, 2000, 33, 1543, 4096, 10};
  for (size_t n = 0; fed < total_frames; ++n) {
    const size_t count = std::min(kBlockSizes[n % 7], total_frames - fed);
    const std::vector<int16_t> block = Sine(frequency_hz, rate_hz, count, 16000, fed);
    resampler.Process(rate_hz, block.data(), count, out);
    fed += count;
  }
  return out;
}

TEST(Resampler, KeepsFrequencyLevelAndJoinsBlocksSmoothly) {
  Resampler resampler(kDeviceRateHz);
  ASSERT_TRUE(resampler.ok()) << resampler.error();
  size_t fed = 0;
  std::vector<int16_t> out = ConvertInBlocks(resampler, 1000, kCardRateHz, kCardRateHz, fed);
  resampler.Finish(out);
  const size_t frames = out.size() / 2;
  // One second in, one second out (within the converter's rounding).
  EXPECT_NEAR(double(frames), kDeviceRateHz, 2);
  EXPECT_EQ(resampler.input_frames(), uint64_t(kCardRateHz));

  const size_t begin = 2000, end = frames - 2000;  // clear of the start-up and the tail
  EXPECT_NEAR(MeasuredFrequency(out, begin, end, kDeviceRateHz), 1000.0, 1.0);
  EXPECT_NEAR(Rms(out, begin, end), 16000 / std::sqrt(2.0), 16000 * 0.01);
  // Right stays the negation of left.
  for (size_t i = begin; i < end; ++i) ASSERT_NEAR(out[2 * i + 1], -out[2 * i], 1) << i;

  // No clicks: against a clean sine of the same phase, the residual stays small everywhere,
  // block joins included. The phase comes from the measured crossing, not from the code.
  double worst_step = 0;
  const double max_step = 2 * std::numbers::pi * 1000 / kDeviceRateHz * 16000;
  for (size_t i = begin + 1; i < end; ++i) {
    worst_step = std::max(worst_step, std::abs(double(out[2 * i]) - out[2 * (i - 1)]));
  }
  EXPECT_LT(worst_step, max_step * 1.02);
}

TEST(Resampler, RateChangeMidStream) {
  // 20 voices' rate, then 14 voices' rate: the same 1 kHz tone must come out on both sides.
  struct Case {
    int first_rate_hz;
    int second_rate_hz;
  };
  const Case kCases[] = {{30'870, 44'100}, {44'100, 19'293}, {48'000, 30'870}};
  for (const Case& c : kCases) {
    Resampler resampler(kDeviceRateHz);
    std::vector<int16_t> out;
    const std::vector<int16_t> a = Sine(1000, c.first_rate_hz, c.first_rate_hz / 2, 12000);
    resampler.Process(c.first_rate_hz, a.data(), a.size() / 2, out);
    const size_t first_out = out.size() / 2;
    const std::vector<int16_t> b = Sine(1000, c.second_rate_hz, c.second_rate_hz / 2, 12000);
    resampler.Process(c.second_rate_hz, b.data(), b.size() / 2, out);
    resampler.Finish(out);
    const size_t frames = out.size() / 2;
    EXPECT_NEAR(double(frames), kDeviceRateHz, 4) << c.first_rate_hz;
    EXPECT_NEAR(MeasuredFrequency(out, 1000, first_out - 1000, kDeviceRateHz), 1000, 1)
        << c.first_rate_hz;
    EXPECT_NEAR(MeasuredFrequency(out, first_out + 1000, frames - 1000, kDeviceRateHz), 1000, 1)
        << c.second_rate_hz;
    EXPECT_NEAR(Rms(out, first_out + 1000, frames - 1000), 12000 / std::sqrt(2.0), 150);
  }
}

// The level of the left channel at frequency_hz over out[begin, begin + n) (frames at
// rate_hz), relative to full amplitude 1: a Kaiser-windowed DFT at that one frequency,
// whose sidelobes (beta 16) lie far below the 100 dB it has to resolve.
double LevelAt(const std::vector<int16_t>& out, size_t begin, size_t n, int rate_hz,
               double frequency_hz) {
  double re = 0, im = 0, weight = 0;
  const double beta = 16;
  const auto bessel_i0 = [](double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 200; ++k) {
      term *= (x / (2 * k)) * (x / (2 * k));
      sum += term;
    }
    return sum;
  };
  for (size_t i = 0; i < n; ++i) {
    const double r = 2.0 * double(i) / double(n - 1) - 1;
    const double w = bessel_i0(beta * std::sqrt(std::max(0.0, 1 - r * r))) / bessel_i0(beta);
    const double phase = 2 * std::numbers::pi * frequency_hz * double(i) / rate_hz;
    re += w * out[2 * (begin + i)] * std::cos(phase);
    im += w * out[2 * (begin + i)] * std::sin(phase);
    weight += w;
  }
  return 2 * std::hypot(re, im) / weight;
}

double Db(double ratio) {
  return 20 * std::log10(ratio);
}

// The card's tones at both output rates: flat up to 13 kHz (84 % of the card's band), and the
// images around the card's rate (folded into the output's band) 100 dB below the tone's
// input level for tones up to 15 kHz, even near the top of the band, whose images lie just
// above it; a tone in the band's last half kilohertz, whose image lies right at the card's
// Nyquist frequency, still 70 dB down.
TEST(Resampler, PassesTheBandAndStopsImagesAtEachOutputRate) {
  struct Case {
    double tone_hz;
    bool in_passband;
    double image_limit_db;
  };
  const Case kCases[] = {
      {1'000, true, -100},   {10'000, true, -100},  {13'000, true, -100}, {14'000, false, -100},
      {14'500, false, -100}, {15'000, false, -100}, {15'300, false, -70},
  };
  constexpr double kAmplitude = 16000;
  for (const int output_rate_hz : {44'100, 48'000}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::to_string(output_rate_hz) + " Hz, tone " + std::to_string(c.tone_hz));
      Resampler resampler(output_rate_hz);
      size_t fed = 0;
      std::vector<int16_t> out =
          ConvertInBlocks(resampler, c.tone_hz, kCardRateHz, kCardRateHz, fed);
      const size_t n = 16384, begin = (out.size() / 2 - n) / 2;
      if (c.in_passband) {
        EXPECT_NEAR(Db(LevelAt(out, begin, n, output_rate_hz, c.tone_hz) / kAmplitude), 0, 0.01);
      }
      const double half_rate = output_rate_hz / 2.0;
      for (const double image_hz : {kCardRateHz - c.tone_hz, kCardRateHz + c.tone_hz}) {
        double folded = std::fmod(image_hz, double(output_rate_hz));
        if (folded > half_rate) folded = output_rate_hz - folded;
        EXPECT_LT(Db(LevelAt(out, begin, n, output_rate_hz, folded) / kAmplitude), c.image_limit_db)
            << "image at " << image_hz << " Hz, heard at " << folded << " Hz";
      }
    }
  }
}

TEST(Resampler, SilenceStaysSilentAndFinishEmptiesTheHistory) {
  Resampler resampler(kDeviceRateHz);
  std::vector<int16_t> out;
  const std::vector<int16_t> zeros(2 * 3000, 0);
  resampler.Process(kCardRateHz, zeros.data(), 3000, out);
  resampler.Finish(out);
  for (int16_t v : out) ASSERT_EQ(v, 0);
  const size_t after_finish = out.size();
  resampler.Finish(out);  // nothing more to give
  EXPECT_EQ(out.size(), after_finish);
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// Every path the CPU can run gives the plain path's samples exactly, at the card's rates
// (exact phase tables) and at rates whose phases are blended, on loud noise that exercises
// the clamping too.
TEST(Resampler, EverySimdPathGivesThePlainPathsSamples) {
  std::vector<int16_t> noise(2 * 20'000);
  uint32_t state = 12345;
  for (int16_t& sample : noise) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<int16_t>(state >> 16);
  }
  struct Case {
    int input_rate_hz;
    int output_rate_hz;
  };
  const Case kCases[] = {{30'870, 48'000}, {30'870, 44'100}, {19'293, 48'000},
                         {22'050, 44'100}, {44'100, 48'000}, {41'160, 44'100}};
  const auto convert = [&](ResamplerPath path, const Case& c) {
    ForceResamplerPath(path);
    Resampler resampler(c.output_rate_hz);
    std::vector<int16_t> out;
    for (size_t at = 0; at < noise.size() / 2; at += 777) {
      const size_t frames = std::min<size_t>(777, noise.size() / 2 - at);
      resampler.Process(c.input_rate_hz, noise.data() + 2 * at, frames, out);
    }
    resampler.Finish(out);
    ForceResamplerPath(ResamplerPath::kAuto);
    return out;
  };
  int compared = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.input_rate_hz) + " -> " + std::to_string(c.output_rate_hz));
    const std::vector<int16_t> plain = convert(ResamplerPath::kPlain, c);
    ASSERT_GT(plain.size(), 20'000u);
    for (ResamplerPath path : {ResamplerPath::kAvx, ResamplerPath::kAvx512, ResamplerPath::kAuto}) {
      if (!ResamplerPathSupported(path)) continue;
      EXPECT_EQ(convert(path, c), plain) << "path " << static_cast<int>(path);
      ++compared;
    }
  }
  // This machine runs at least the automatic choice against the plain path.
  EXPECT_GE(compared, static_cast<int>(std::size(kCases)));
}

}  // namespace
}  // namespace host
