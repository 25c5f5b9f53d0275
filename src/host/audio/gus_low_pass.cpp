// The Butterworth section by the bilinear transform with the cutoff prewarped, so the
// -3 dB point lands on the cutoff at every card rate (19.3 kHz with 32 voices up to 44.1 kHz
// with 14). Float state; a tiny constant rides on the input so that a decaying tail never
// reaches denormal numbers (the filter passes it as an invisible DC offset).
#include "host/audio/gus_low_pass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host {
namespace {

constexpr float kAntiDenormal = 1e-20f;

int16_t Saturate(float value) {
  const float rounded = std::nearbyint(value);
  return static_cast<int16_t>(std::clamp(rounded, -32768.0f, 32767.0f));
}

}  // namespace

void GusLowPass::Design(int rate_hz) {
  rate_hz_ = rate_hz;
  // Below the Nyquist limit whatever the rate (the card never runs that slow, but a bad
  // block must not give an unstable filter).
  const double cutoff_hz = std::min(kGusLowPassCutoffHz, 0.45 * rate_hz);
  const double k = std::tan(std::numbers::pi * cutoff_hz / rate_hz);
  const double q = std::numbers::sqrt2 / 2;
  const double norm = 1 / (1 + k / q + k * k);
  const double b0 = k * k * norm;
  b0_ = static_cast<float>(b0);
  b1_ = static_cast<float>(2 * b0);
  b2_ = static_cast<float>(b0);
  a1_ = static_cast<float>(2 * (k * k - 1) * norm);
  a2_ = static_cast<float>((1 - k / q + k * k) * norm);
}

void GusLowPass::Reset() {
  s1_[0] = s1_[1] = s2_[0] = s2_[1] = 0;
}

void GusLowPass::Process(int rate_hz, const int16_t* in, int16_t* out, size_t frame_count) {
  if (rate_hz <= 0) return;
  if (rate_hz != rate_hz_) Design(rate_hz);
  for (int channel = 0; channel < 2; ++channel) {
    float s1 = s1_[channel];
    float s2 = s2_[channel];
    for (size_t i = 0; i < frame_count; ++i) {
      const float x = static_cast<float>(in[2 * i + channel]) + kAntiDenormal;
      const float y = b0_ * x + s1;
      s1 = b1_ * x - a1_ * y + s2;
      s2 = b2_ * x - a2_ * y;
      out[2 * i + channel] = Saturate(y);
    }
    s1_[channel] = s1;
    s2_[channel] = s2;
  }
}

pc::AudioBlock GusOutputStage::Apply(const pc::AudioBlock& block) {
  if (!enabled_ || block.rate_hz <= 0 || block.frame_count == 0) return block;
  samples_.resize(block.frame_count * 2);  // grows to the largest block once, then stays
  filter_.Process(block.rate_hz, block.samples, samples_.data(), block.frame_count);
  pc::AudioBlock filtered = block;
  filtered.samples = samples_.data();
  return filtered;
}

}  // namespace host
