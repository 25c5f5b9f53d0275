// Palette ramps, dithering and nearest-colour search for the painted records.
#include "forge/scenes/paint.h"

#include <limits>

namespace forge::scenes {

// SetRamp samples GradientAt and stores the colours through SetEntry as 0..63 components, which
// NearestEntry reads back through GetEntry. RampDithered and RampNearest turn a brightness into an
// entry index without looking at the palette, so they need the same first and count as the SetRamp
// call that laid the ramp. GradientAt needs at least one stop, in ascending order.
Rgb GradientAt(std::initializer_list<Stop> stops, float t) {
  const Stop* prev = stops.begin();
  if (t <= prev->at) return prev->colour;
  for (const Stop* s = stops.begin() + 1; s != stops.end(); ++s) {
    if (t <= s->at) {
      float span = s->at - prev->at;
      float k = span > 0 ? (t - prev->at) / span : 1.0f;
      // Here t is above prev->at, so k lies in (0, 1]: between stops 0.45 and 1.0, t = 0.725 gives
      // k = 0.5.
      return Mix(prev->colour, s->colour, k);
    }
    prev = s;
  }
  return prev->colour;
}

void SetEntry(driver::PictureRecord& record, int index, Rgb colour) {
  // Clamping before the cast keeps an overbright component at 63 instead of spilling past the
  // range.
  auto to_dac = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 63.0f)); };
  record.palette[index * 3] = to_dac(colour.r);
  record.palette[index * 3 + 1] = to_dac(colour.g);
  record.palette[index * 3 + 2] = to_dac(colour.b);
}

Rgb GetEntry(const driver::PictureRecord& record, int index) {
  return {record.palette[index * 3] / 63.0f, record.palette[index * 3 + 1] / 63.0f,
          record.palette[index * 3 + 2] / 63.0f};
}

void SetRamp(driver::PictureRecord& record, int first, int count,
             std::initializer_list<Stop> stops) {
  for (int i = 0; i < count; ++i) {
    // The last entry lands exactly on t = 1; a ramp of one entry takes the first stop and avoids
    // 0/0.
    float t = count > 1 ? static_cast<float>(i) / (count - 1) : 0.0f;
    SetEntry(record, first + i, GradientAt(stops, t));
  }
}

float Bayer4(int x, int y) {
  static constexpr uint8_t kMatrix[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return (kMatrix[y & 3][x & 3] + 0.5f) / 16.0f;
}

uint8_t RampDithered(int first, int count, float t, int x, int y) {
  float v = Clamp01(t) * (count - 1);
  int base = static_cast<int>(v);
  // The fraction sets the share of pixels that move up: v = 10.4 exceeds 6 of the 16 thresholds,
  // so 6 pixels in each 4x4 block get entry 11.
  if (base < count - 1 && v - base > Bayer4(x, y)) ++base;
  return static_cast<uint8_t>(first + base);
}

uint8_t RampNearest(int first, int count, float t) {
  return static_cast<uint8_t>(first + std::lround(Clamp01(t) * (count - 1)));
}

uint8_t NearestEntry(const driver::PictureRecord& record, int first, int last, Rgb colour) {
  float best = std::numeric_limits<float>::max();
  int best_index = first;
  for (int i = first; i <= last; ++i) {
    Rgb p = GetEntry(record, i);
    float dr = p.r - colour.r, dg = p.g - colour.g, db = p.b - colour.b;
    // Green weighs most and blue least, as the eye does.
    float d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    // The strict comparison lets the lowest index win a tie.
    if (d < best) {
      best = d;
      best_index = i;
    }
  }
  return static_cast<uint8_t>(best_index);
}

}  // namespace forge::scenes
