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

LoopFit WholePeriods(double seconds, double tone_hz, double rate) {
  const double cycles = std::max(1.0, std::round(seconds * tone_hz));
  const double samples = std::max(2.0, std::round(cycles * rate / tone_hz / 2) * 2);
  return {samples, cycles * rate / samples};
}

double Cents(double cents) {
  return std::pow(2.0, cents / 1200);
}

double SampleDc(const std::vector<int8_t>& data, uint32_t loop_start, uint32_t loop_length) {
  size_t first = 0, last = data.size();
  if (loop_length > 2 && loop_start >= 1 && loop_start + loop_length <= data.size()) {
    first = loop_start;  // the card repeats (loop start - 1, loop start + length - 1]
    last = loop_start + loop_length;
  }
  if (last <= first) return 0;
  double sum = 0;
  for (size_t i = first; i < last; ++i) sum += data[i];
  return sum / double(last - first);
}

SynthSample FinishOneShot(std::vector<double> signal, double rate_hz) {
  // A 10 Hz first-order high pass takes out the offset a swept sine or a saturated body
  // leaves, then what little mean remains goes with the sound's own envelope, so that the
  // silent ends stay at zero.
  const double pole = std::exp(-dsp::kTwoPi * 10.0 / rate_hz);
  double previous_in = 0, previous_out = 0;
  for (double& v : signal) {
    const double in = v;
    v = previous_out = pole * previous_out + in - previous_in;
    previous_in = in;
  }
  // A 3 ms fade keeps the card's stop at the last byte from clicking.
  const size_t fade = std::min(signal.size(), static_cast<size_t>(rate_hz * 0.003));
  for (size_t i = 0; i < fade; ++i) signal[signal.size() - 1 - i] *= double(i) / double(fade);
  double sum = 0, weight = 0;
  for (double v : signal) sum += v, weight += std::abs(v);
  if (weight > 0) {
    for (double& v : signal) v -= sum * std::abs(v) / weight;
  }
  dsp::Normalise(signal, kPeak);
  SynthSample out;
  // The sample starts on a zero byte: a voice the card has not started rests on the first
  // byte of its memory.
  out.data = {0, 0};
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
  // The loop is what the card repeats for as long as the note lasts, so it carries no DC:
  // its mean comes off it, reached by a ramp over the attack so that the start stays at
  // the signal's own value.
  double mean = 0;
  for (size_t i = a + 1; i <= a + length - 1; ++i) mean += body[i];
  mean = (mean + body[a]) / double(length);
  for (size_t i = 0; i < body.size(); ++i) body[i] -= mean * std::min(1.0, double(i) / double(a));
  body.push_back(body[a]);  // the byte the card plays at the loop end
  dsp::Normalise(body, kPeak);
  SynthSample out;
  out.data = {0, 0};  // a zero byte first, as for one-shots
  for (double v : body) out.data.push_back(Quantise(v));
  // Rounding can leave a bias of its own: the loop's bytes are nudged to a mean of zero.
  long loop_sum = 0;
  for (size_t i = 2 + a + 1; i <= 2 + a + length; ++i) loop_sum += out.data[i];
  for (size_t i = 2 + a + 1; i <= 2 + a + length && std::abs(loop_sum) * 2 > long(length); ++i) {
    const int step = loop_sum > 0 ? -1 : 1;
    const int nudged = out.data[i] + step;
    if (nudged < -127 || nudged > 127 || i == 2 + a + length) continue;
    out.data[i] = static_cast<int8_t>(nudged);
    loop_sum += step;
  }
  out.data[2 + a + length] = out.data[2 + a];
  out.loop_start = static_cast<uint32_t>(stored_start + 2);
  out.loop_length = static_cast<uint32_t>(length);
  return out;
}

}  // namespace forge
