// Noise, biquads, band-limited oscillators and saturation for the instrument synthesis.
#include "forge/music/dsp.h"

#include <algorithm>
#include <cmath>

namespace forge::dsp {

// Xorshift maps only zero to zero, so the state must never be 0; the constructor swaps out a zero
// seed. A state of 2147483648 comes out as 0.0.
double Noise::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

// Dividing by a0 lets Run omit it. The delay state is left alone, so a filter can be retuned
// between samples, as Brass does, without restarting.
void Biquad::Set(double b0, double b1, double b2, double a0, double a1, double a2) {
  b0_ = b0 / a0;
  b1_ = b1 / a0;
  b2_ = b2 / a0;
  a1_ = a1 / a0;
  a2_ = a2 / a0;
}

void Biquad::LowPass(double cutoff_hz, double q, double rate_hz) {
  // Keeps w below pi; past it alpha turns negative and the filter unstable. At 16726 Hz the cap is
  // about 8196 Hz.
  const double w = kTwoPi * std::min(cutoff_hz, rate_hz * 0.49) / rate_hz;
  const double alpha = std::sin(w) / (2 * q);
  const double c = std::cos(w);
  Set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::HighPass(double cutoff_hz, double q, double rate_hz) {
  const double w = kTwoPi * std::min(cutoff_hz, rate_hz * 0.49) / rate_hz;
  const double alpha = std::sin(w) / (2 * q);
  const double c = std::cos(w);
  Set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::BandPass(double centre_hz, double q, double rate_hz) {
  const double w = kTwoPi * std::min(centre_hz, rate_hz * 0.49) / rate_hz;
  const double alpha = std::sin(w) / (2 * q);
  const double c = std::cos(w);
  Set(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

double Biquad::Run(double x) {
  const double y = b0_ * x + z1_;
  // Needs the old z2_, so it must run before the next line.
  z1_ = b1_ * x - a1_ * y + z2_;
  z2_ = b2_ * x - a2_ * y;
  return y;
}

double Oscillator::Saw(double phase, int harmonics) const {
  // Rising ramp from -1 to 1 over one cycle: -(2/pi) * sum sin(2 pi k t) / k, shifted by
  // half a cycle so that the wave starts at zero.
  double sum = 0;
  for (int k = 1; k <= harmonics; ++k) sum += std::sin(kTwoPi * k * phase) / k;
  return -sum * (2 / kPi);
}

double Oscillator::Next(double frequency_hz, double pulse_width) {
  // A limit of 7025 Hz at 440 Hz gives 15 harmonics; the fundamental stays even above the limit.
  const int harmonics = std::max(1, static_cast<int>(limit_hz_ / std::max(frequency_hz, 1.0)));
  double value = 0;
  switch (wave_) {
    case Wave::kSine:
      value = std::sin(kTwoPi * phase_);
      break;
    case Wave::kSaw:
      value = Saw(phase_ + 0.5, harmonics);
      break;
    // Both saws average zero, so the pulse does too: width 0.25 swings between about -0.5 and 1.5.
    case Wave::kSquare:
      // A pulse is the difference of two saws a pulse width apart.
      value = Saw(phase_ + 0.5, harmonics) - Saw(phase_ + 0.5 + pulse_width, harmonics);
      break;
  }
  // Accumulating phase keeps the wave continuous when the frequency changes between calls.
  phase_ += frequency_hz / rate_hz_;
  phase_ -= std::floor(phase_);
  return value;
}

double Saturate(double x, double drive) {
  if (drive <= 0) return x;
  // The divisor maps an input of 1 to 1; larger inputs can exceed it, up to about 1.085 at drive
  // 0.6.
  return std::tanh(x * (1 + drive)) / std::tanh(1 + drive);
}

void Normalise(std::vector<double>& signal, double peak) {
  double largest = 0;
  for (double v : signal) largest = std::max(largest, std::abs(v));
  // Also catches an empty signal, and avoids dividing by zero below.
  if (largest <= 0) return;
  for (double& v : signal) v *= peak / largest;
}

}  // namespace forge::dsp
