// Shared helpers of the painted records: colours as floating RGB, palette ramps laid into a
// record's palette, ordered dithering, nearest-colour search inside one range of entries,
// and small shaping functions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "driver/picture_store.h"

namespace forge::scenes {

struct Rgb {
  float r = 0, g = 0, b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator-(Rgb a, Rgb b) {
  return {a.r - b.r, a.g - b.g, a.b - b.b};
}
inline Rgb operator*(Rgb a, float k) {
  return {a.r * k, a.g * k, a.b * k};
}
inline Rgb operator*(Rgb a, Rgb b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b};
}
inline Rgb Mix(Rgb a, Rgb b, float t) {
  return a + (b - a) * t;
}
// A colour from 8-bit-per-channel notation, the way art tools name colours.
constexpr Rgb Hex(uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 255) / 255.0f,
          static_cast<float>((rgb >> 8) & 255) / 255.0f, static_cast<float>(rgb & 255) / 255.0f};
}

inline float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
inline float Smoothstep(float e0, float e1, float v) {
  float t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

// One stop of a ramp: a colour at a position 0..1 along it.
struct Stop {
  float at;
  Rgb colour;
};
// The colour of a multi-stop gradient at t (0..1), linear between stops.
Rgb GradientAt(std::initializer_list<Stop> stops, float t);

// Writes entry `index` of the record's palette (components 0..1 to the DAC's 0..63).
void SetEntry(driver::PictureRecord& record, int index, Rgb colour);
Rgb GetEntry(const driver::PictureRecord& record, int index);
// Lays a gradient over entries first..first+count-1.
void SetRamp(driver::PictureRecord& record, int first, int count,
             std::initializer_list<Stop> stops);

// The 4x4 Bayer threshold for pixel (x, y), in [0, 1).
float Bayer4(int x, int y);
// Entry of a ramp of `count` entries at `first` for t in 0..1, ordered-dithered between the
// two neighbouring entries so long smooth gradients show no bands.
uint8_t RampDithered(int first, int count, float t, int x, int y);
// Same without dithering (nearest entry).
uint8_t RampNearest(int first, int count, float t);

// The entry of first..last whose palette colour lies nearest to `colour` (weighted RGB).
uint8_t NearestEntry(const driver::PictureRecord& record, int first, int last, Rgb colour);

// A colour made darker or lighter by a factor, staying in range.
inline Rgb Scale(Rgb c, float k) {
  return {Clamp01(c.r * k), Clamp01(c.g * k), Clamp01(c.b * k)};
}

constexpr float kPi = 3.14159265358979f;

}  // namespace forge::scenes
