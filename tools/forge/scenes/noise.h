// Deterministic value noise for the painted records: a hash of integer lattice points
// (fixed seeds, no host state), smoothly interpolated, summed over octaves.
#pragma once

#include <cstdint>

namespace forge::scenes {

// A hash of (x, y, seed) to [0, 1).
float Hash2(int x, int y, uint32_t seed);
// Smooth value noise in [0, 1) at (x, y); one lattice cell per unit.
float ValueNoise(float x, float y, uint32_t seed);
// Sum of `octaves` octaves of value noise, each twice the frequency and half the weight
// of the one before, normalised to [0, 1).
float Fbm(float x, float y, int octaves, uint32_t seed);

}  // namespace forge::scenes
