// Shared by the files that paint the Christmas village: the scene's palette layout, the
// display-unit painter (u across 0..320, v down, one screen row = 0.6 units, optionally
// lifted by a vertical offset) and the village's elements.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>

#include "forge/scenes/christmas.h"
#include "forge/scenes/noise.h"
#include "forge/scenes/paint.h"

namespace forge::scenes::village {

constexpr int kSnow = 1, kSnowN = 20;
constexpr int kBrick = 21, kTimber = 37, kPlaster = 53, kTile = 69, kWindow = 85, kN16 = 16;
constexpr int kStone = 101, kStoneN = 24;
constexpr int kSlate = 125;
constexpr int kFir = 141, kFirN = 24;
constexpr int kRed = 165;
constexpr int kGold = 181, kGoldN = 24;
constexpr int kBlue = 221, kBlueN = 8;
constexpr int kMoon = 229, kMoonN = 12;
constexpr float kRowUnits = 0.6f;
// The village is laid out in scene units and drawn this far up the screen, leaving the
// foreground below it for the banner.
constexpr float kVillageLift = 26;

// A region painted pixel by pixel: inside(u, v) decides, colour(x, y, u, v) paints.
using Inside = std::function<bool(float, float)>;
using Colour = std::function<uint8_t(int, int, float, float)>;

class Painter {
 public:
  // Scene point v shows at screen v - lift_v.
  explicit Painter(Village& village, float lift_v = 0) : v_(village), lift_v_(lift_v) {}
  void Fill(float u0, float v0, float u1, float v1, const Inside& inside, const Colour& colour) {
    int x0 = std::max(0, static_cast<int>(std::floor(u0)));
    int x1 = std::min(319, static_cast<int>(std::ceil(u1)));
    int y0 = std::max(0, static_cast<int>(std::floor((v0 - lift_v_) / kRowUnits)));
    int y1 = std::min(kVillageRows - 1, static_cast<int>(std::ceil((v1 - lift_v_) / kRowUnits)));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        float u = x + 0.5f, v = (y + 0.5f) * kRowUnits + lift_v_;
        if (inside(u, v)) v_.pixels[y * 320 + x] = colour(x, y, u, v);
      }
    }
  }
  void Rect(float u0, float v0, float u1, float v1, const Colour& colour) {
    Fill(
        u0, v0, u1, v1, [=](float u, float v) { return u >= u0 && u < u1 && v >= v0 && v < v1; },
        colour);
  }
  uint8_t& At(int x, int y) { return v_.pixels[y * 320 + x]; }

 private:
  Village& v_;
  float lift_v_;
};

inline float Ground(float u) {
  return 214 + 3 * std::sin(u * 0.03f) + 2 * std::sin(u * 0.071f + 1);
}

inline Colour Flat(uint8_t c) {
  return [c](int, int, float, float) { return c; };
}
inline Colour Ramp(int first, int count, float t) {
  return [=](int x, int y, float, float) { return RampDithered(first, count, t, x, y); };
}

// Snow lying on a surface: bright on top, bluer in its lower edge.
inline Colour SnowCap(float top, float depth) {
  return [=](int x, int y, float u, float v) {
    float t = 0.95f - 0.45f * Clamp01((v - top) / depth) - 0.05f * Fbm(u * 0.2f, v * 0.2f, 2, 3);
    return RampDithered(kSnow, kSnowN, t, x, y);
  };
}

struct House {
  float left, right, wall_top, peak;
  int wall;
};

// Buildings (village_buildings.cpp).
void Window(Painter& p, float u0, float v0, float w, float h, bool arched);
void PaintHouse(Painter& p, const House& h);
void PaintChurch(Painter& p);
// Trees and decorations (village.cpp).
void PaintBauble(Painter& p, float cu, float cv, float r, int first, int count);

}  // namespace forge::scenes::village
