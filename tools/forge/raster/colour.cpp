// Colour ramps and palettes: multi-stop gradients, palette entries in the DAC's 6-bit
// components, and the ramp positions of linear and radial gradients.
#include <algorithm>
#include <cmath>

#include "forge/raster/raster.h"

namespace forge::raster {

// Turns positions into colours and stores them in a picture record's palette. SetRamp walks a run
// of entries, asks GradientAt for each colour and passes it to SetEntry, which rounds to 6 bits,
// so GetEntry reads back the rounded colour. Stops must ascend in position, because the search
// takes the first one at or past t; an empty list gives a default Rgb.
Rgb GradientAt(std::span<const Stop> stops, float t) {
  if (stops.empty()) return {};
  t = std::clamp(t, 0.0f, 1.0f);
  if (t <= stops.front().at) return stops.front().colour;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].at) {
      const float span = stops[i].at - stops[i - 1].at;
      // With stops at 0, 0.5 and 1, t = 0.75 ends at i = 2 with k = 0.25 / 0.5 = 0.5.
      const float k = span > 0 ? (t - stops[i - 1].at) / span : 1.0f;
      return Mix(stops[i - 1].colour, stops[i].colour, k);
    }
  }
  return stops.back().colour;
}

Rgb GradientAt(std::initializer_list<Stop> stops, float t) {
  return GradientAt(std::span<const Stop>(stops.begin(), stops.size()), t);
}

void SetEntry(driver::PictureRecord& record, int index, Rgb colour) {
  const auto to6 = [](float c) {
    // 0.5 scales to 31.5 and rounds to 32, which GetEntry returns as about 0.508.
    return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 63.0f));
  };
  record.palette[3 * index] = to6(colour.r);
  record.palette[3 * index + 1] = to6(colour.g);
  record.palette[3 * index + 2] = to6(colour.b);
}

Rgb GetEntry(const driver::PictureRecord& record, int index) {
  return {record.palette[3 * index] / 63.0f, record.palette[3 * index + 1] / 63.0f,
          record.palette[3 * index + 2] / 63.0f};
}

void SetRamp(driver::PictureRecord& record, int first, int count, std::span<const Stop> stops) {
  for (int i = 0; i < count; ++i) {
    // A single entry would divide by zero, so it takes t = 0.
    const float t = count > 1 ? static_cast<float>(i) / (count - 1) : 0.0f;
    SetEntry(record, first + i, GradientAt(stops, t));
  }
}

void SetRamp(driver::PictureRecord& record, int first, int count,
             std::initializer_list<Stop> stops) {
  SetRamp(record, first, count, std::span<const Stop>(stops.begin(), stops.size()));
}

float LinearT(float x, float y, float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float len2 = dx * dx + dy * dy;
  // Coinciding end points give no direction to project on and would divide by zero.
  if (len2 <= 0) return 0;
  return std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f);
}

float RadialT(float x, float y, float cx, float cy, float rx, float ry) {
  const float u = (x - cx) / rx, v = (y - cy) / ry;
  return std::sqrt(u * u + v * v);
}

}  // namespace forge::raster
