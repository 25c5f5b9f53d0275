// Signal building blocks of the instrument synthesis: a seeded noise source, RBJ biquad
// filters, band-limited oscillators by additive synthesis, and soft saturation. Everything
// is plain double arithmetic with no hidden state, so each sample renders identically.
#pragma once

#include <cstdint>
#include <vector>

namespace forge::dsp {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// White noise in [-1, 1) from a 32-bit xorshift generator.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}
  double Next();

 private:
  uint32_t state_;
};

// A second-order section (RBJ cookbook), transposed direct form II.
class Biquad {
 public:
  void LowPass(double cutoff_hz, double q, double rate_hz);
  void HighPass(double cutoff_hz, double q, double rate_hz);
  void BandPass(double centre_hz, double q, double rate_hz);  // 0 dB peak gain
  double Run(double x);

 private:
  void Set(double b0, double b1, double b2, double a0, double a1, double a2);
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double z1_ = 0, z2_ = 0;
};

enum class Wave { kSine, kSaw, kSquare };

// A band-limited oscillator: harmonics only below limit_hz, summed directly. The pulse
// width applies to kSquare (0.5 = square); phase is in cycles.
class Oscillator {
 public:
  Oscillator(Wave wave, double rate_hz, double limit_hz)
      : wave_(wave), rate_hz_(rate_hz), limit_hz_(limit_hz) {}
  void set_phase(double cycles) { phase_ = cycles; }
  double Next(double frequency_hz, double pulse_width = 0.5);

 private:
  double Saw(double phase, int harmonics) const;
  Wave wave_;
  double rate_hz_;
  double limit_hz_;
  double phase_ = 0;
};

// tanh-shaped saturation normalised so that drive 0 leaves the signal as it is.
double Saturate(double x, double drive);
// Scales a signal so that its largest magnitude is peak (a silent signal stays silent).
void Normalise(std::vector<double>& signal, double peak);

}  // namespace forge::dsp
