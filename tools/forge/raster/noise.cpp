// Deterministic noise: an integer hash of lattice points (no host state), value noise with
// a smooth fade, gradient noise with eight directions, and octave sums.
#include <algorithm>
#include <cmath>

#include "forge/raster/raster.h"

namespace forge::raster {
namespace {

// Produces repeatable noise from coordinates and a seed alone. HashBits scrambles a lattice point
// through Mix32; Hash2 turns those bits into a value, and GradDot uses them to pick a direction.
// ValueNoise and GradientNoise blend the four corners of a cell with weights from Fade, and the
// two Fbm functions add octaves of them. No state is kept between calls, so they can come in any
// order.
uint32_t Mix32(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

// Mixing y and the seed before x joins in makes (x, y) and (y, x) hash differently. The unsigned
// casts let negative coordinates wrap in a defined way.
uint32_t HashBits(int x, int y, uint32_t seed) {
  return Mix32(static_cast<uint32_t>(x) * 0x9E3779B1U ^
               Mix32(static_cast<uint32_t>(y) ^ seed * 0x85EBCA77U));
}

// Its first and second derivatives are 0 at t = 0 and 1, so neighbouring cells join without
// creases; 0.25 maps to about 0.104 and 0.5 to 0.5.
float Fade(float t) {
  return t * t * t * (t * (t * 6 - 15) + 10);
}

float GradDot(int ix, int iy, float dx, float dy, uint32_t seed) {
  static constexpr float kDirs[8][2] = {{1, 0},
                                        {-1, 0},
                                        {0, 1},
                                        {0, -1},
                                        {0.7071f, 0.7071f},
                                        {-0.7071f, 0.7071f},
                                        {0.7071f, -0.7071f},
                                        {-0.7071f, -0.7071f}};
  const auto& g = kDirs[HashBits(ix, iy, seed) & 7];
  return g[0] * dx + g[1] * dy;
}

}  // namespace

float Hash2(int x, int y, uint32_t seed) {
  // The 24 bits kept fit a float exactly, so the result cannot round up to 1.
  return static_cast<float>(HashBits(x, y, seed) >> 8) / 16777216.0f;
}

float ValueNoise(float x, float y, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float tx = Fade(x - fx), ty = Fade(y - fy);
  const float a = Hash2(ix, iy, seed), b = Hash2(ix + 1, iy, seed);
  const float c = Hash2(ix, iy + 1, seed), d = Hash2(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

float GradientNoise(float x, float y, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float dx = x - fx, dy = y - fy;
  const float tx = Fade(dx), ty = Fade(dy);
  const float a = GradDot(ix, iy, dx, dy, seed), b = GradDot(ix + 1, iy, dx - 1, dy, seed);
  const float c = GradDot(ix, iy + 1, dx, dy - 1, seed);
  const float d = GradDot(ix + 1, iy + 1, dx - 1, dy - 1, seed);
  // With unit directions the blend peaks near 0.707, when all four point at the cell's centre;
  // 1.41 stretches that to about 1.
  return ((a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty) * 1.41f;
}

float ValueFbm(float x, float y, int octaves, uint32_t seed) {
  float sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave gets its own seed, or the layers would repeat one pattern at different scales
    // and line up at the origin.
    sum += ValueNoise(x, y, seed + o * 101) * weight;
    total += weight;
    x *= 2, y *= 2, weight *= 0.5f;
  }
  return total > 0 ? sum / total : 0;
}

float GradientFbm(float x, float y, int octaves, uint32_t seed) {
  float sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += GradientNoise(x, y, seed + o * 101) * weight;
    total += weight;
    x *= 2, y *= 2, weight *= 0.5f;
  }
  const float v = total > 0 ? sum / total : 0;
  // Moves the signed sum around 0.5 and keeps it below 1; zero octaves give 0.5.
  return std::clamp(0.5f + 0.5f * v, 0.0f, 0.99999f);
}

}  // namespace forge::raster
