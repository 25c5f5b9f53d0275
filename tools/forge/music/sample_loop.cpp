// Normalising, loop seams and 8-bit quantisation of rendered instruments.
#include "forge/music/sample_loop.h"

#include <algorithm>
#include <cmath>

#include "forge/music/dsp.h"

namespace forge {

namespace {

constexpr double kPeak = 126.0;  // just inside the 8-bit range after rounding

int8_t Quantise(double v) {
  return static_cast<int8_t>(std::clamp(std::lround(v), -127L, 127L));
}

}  // namespace

SynthSample FinishOneShot(std::vector<double> signal, double rate_hz) {
  // A 3 ms fade keeps the card's stop at the last byte from clicking.
  const size_t fade = std::min(signal.size(), static_cast<size_t>(rate_hz * 0.003));
  for (size_t i = 0; i < fade; ++i) signal[signal.size() - 1 - i] *= double(i) / double(fade);
  dsp::Normalise(signal, kPeak);
  SynthSample out;
  for (double v : signal) out.data.push_back(Quantise(v));
  out.data.push_back(0);
  if (out.data.size() % 2 != 0) out.data.push_back(0);
  return out;
}

SynthSample FinishLooped(std::vector<double> signal, double loop_begin, double loop_samples,
                         double fade_samples, bool equal_power) {
  // Stored loop start L even, so the card's loop begins at byte a = L - 1.
  size_t length = static_cast<size_t>(std::lround(loop_samples / 2)) * 2;
  length = std::max<size_t>(length, 4);
  const size_t stored_start =
      std::max<size_t>(2, static_cast<size_t>(std::lround(loop_begin / 2)) * 2);
  const size_t a = stored_start - 1;
  // The crossfade reads as far before the loop as it lasts.
  const size_t fade = std::min({static_cast<size_t>(fade_samples), length / 2, a});
  signal.resize(std::max(signal.size(), a + length), 0.0);
  std::vector<double> body(signal.begin(), signal.begin() + static_cast<long>(a + length));
  // The loop's tail turns into the signal that came just before the loop start, so the wrap
  // continues it exactly.
  for (size_t i = length - fade; i < length; ++i) {
    const double w = double(i - (length - fade) + 1) / double(fade + 1);
    const double keep = equal_power ? std::cos(w * dsp::kPi / 2) : 1 - w;
    const double take = equal_power ? std::sin(w * dsp::kPi / 2) : w;
    body[a + i] = keep * signal[a + i] + take * signal[a + i - length];
  }
  body.push_back(body[a]);  // the byte the card plays at the loop end
  dsp::Normalise(body, kPeak);
  SynthSample out;
  for (double v : body) out.data.push_back(Quantise(v));
  out.loop_start = static_cast<uint32_t>(stored_start);
  out.loop_length = static_cast<uint32_t>(length);
  return out;
}

}  // namespace forge
