// Lattice hashing and octave noise for the painted records.
#include "forge/scenes/noise.h"

#include <cmath>

namespace forge::scenes {

// Fbm sums octaves of ValueNoise, which blends the Hash2 values of the four lattice points around
// a position, so equal arguments give equal results.
float Hash2(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
               seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // Only the top 24 bits are kept: a float holds them exactly, so the largest result is
  // 16777215/16777216, still below 1.
  return static_cast<float>(h >> 8) / 16777216.0f;
}

float ValueNoise(float x, float y, uint32_t seed) {
  // Floor, not a plain cast, keeps cells continuous below zero: x = -0.25 lies in cell -1 with tx
  // = 0.75.
  float fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  float a = Hash2(ix, iy, seed), b = Hash2(ix + 1, iy, seed);
  float c = Hash2(ix, iy + 1, seed), d = Hash2(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Fbm(float x, float y, int octaves, uint32_t seed) {
  float sum = 0, weight = 0.5f, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += ValueNoise(x, y, seed + i * 101u) * weight;
    total += weight;
    x = x * 2.03f + 17.1f;
    y = y * 2.03f + 5.3f;
    weight *= 0.5f;
  }
  return sum / total;
}

}  // namespace forge::scenes
