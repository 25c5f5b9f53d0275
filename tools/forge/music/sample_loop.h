// Turning a rendered signal into the stored sample: normalising, the loop with its
// crossfaded seam, and 8-bit quantisation. The card loops from the byte before the stored
// loop start to the byte at loop start + length - 1, so that byte holds a copy of the one
// before the loop start: the wrap then lands on the very value the loop began with.
#pragma once

#include <cstdint>
#include <vector>

#include "forge/music/instrument.h"

namespace forge {

// A loop of about seconds that holds a whole number of periods: an even number of samples,
// with the tone retuned (by at most a few cents) so that its periods fill it exactly and the
// wave comes round to the very phase it left.
struct LoopFit {
  double samples;
  double tone_hz;
};
LoopFit WholePeriods(double seconds, double tone_hz, double rate);

// The frequency ratio of an interval in cents.
double Cents(double cents);

// Every finished sample begins with a zero byte and carries no DC: a one-shot is high-passed,
// a loop has its mean removed.

// The mean of the bytes a sample plays for good: its loop's, or a one-shot's whole data, in
// steps of the 8-bit scale.
double SampleDc(const std::vector<int8_t>& data, uint32_t loop_start, uint32_t loop_length);

// One-shot: normalised, a short fade at the end, padded to an even length.
SynthSample FinishOneShot(std::vector<double> signal, double rate_hz);

// Looped: the loop begins near loop_begin (samples) and lasts loop_samples (rounded to an
// even count; for a steady tone pass a whole number of its periods). The last fade samples
// of the loop are crossfaded with those just before its start; equal_power suits sounds
// whose two ends are uncorrelated (detuned voices), linear suits periodic ones. signal
// must cover loop_begin + loop_samples; the fade
// is at most as long as what precedes the loop.
SynthSample FinishLooped(std::vector<double> signal, double loop_begin, double loop_samples,
                         double fade_samples, bool equal_power);

}  // namespace forge
