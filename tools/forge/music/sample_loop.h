// Turning a rendered signal into the stored sample: normalising, the loop with its
// crossfaded seam, and 8-bit quantisation. The card loops from the byte before the stored
// loop start to the byte at loop start + length - 1, so that byte holds a copy of the one
// before the loop start: the wrap then lands on the very value the loop began with.
#pragma once

#include <vector>

#include "forge/music/instrument.h"

namespace forge {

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
