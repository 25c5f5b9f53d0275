// Record 9, the dot part's background: its colour ranges, the second caption's ramp it must
// carry, and a calm, dark field wherever the dim green dots can fly.
#include <cmath>

#include "forge/constraint_rules.h"
#include "forge/constraints.h"

namespace forge {

using namespace forge::rules;

const std::vector<uint8_t>& DotSweep() {
  static const std::vector<uint8_t> mask = [] {
    std::vector<uint8_t> hit(kW * kH, 0);
    const auto deg = [](int a) { return a * 3.14159265358979 / 180.0; };
    // The part's geometry: 18 rings of dots, bounce angle 0..179 lifting the rings into
    // an egg, rotation in steps of two degrees (every dot angle is even).
    for (int bounce = 0; bounce < 180; ++bounce) {
      const int h = static_cast<int>(std::nearbyint(std::sin(deg(bounce)) * 300));
      for (int q = 1; q <= 18; ++q) {
        const double s = std::sin(deg(10 * q));
        const double rx = std::nearbyint(s * 140), ry = std::nearbyint(s * 60);
        for (int a = 0; a < 360; a += 2) {
          const int x = 160 + static_cast<int>(std::nearbyint(std::sin(deg(a)) * rx));
          const int dy = -static_cast<int>(std::nearbyint(std::cos(deg(a)) * ry));
          const int y = std::min(dy + 150 - (q * h) / 40 + h / 20, kH - 1);
          for (int oy = -1; oy <= 1; ++oy) {
            for (int ox = -1; ox <= 1; ++ox) {
              const int px = x + ox, py = y + oy;
              if (px >= 0 && px < kW && py >= 0 && py < kH) hit[py * kW + px] = 1;
            }
          }
        }
      }
    }
    return hit;
  }();
  return mask;
}

Faults CheckDotBackground(Store store) {
  const PictureRecord& record = store[9];
  Rules r(9, record);
  r.SixBit();
  r.Everywhere([](int v) { return (v >= 40 && v <= 79) || (v >= 143 && v <= 147); },
               "the dot background uses colours 40..79 and 143..147 only");
  r.Distinct(16);
  // The part loads this palette over the shadow entries 101..121 before it fades the
  // second caption out from them: they must be the caption's own ramp, or the caption
  // cuts to black instead of fading.
  for (int e = 101; e <= 121; ++e) {
    for (int c = 0; c < 3; ++c) {
      if (record.palette[3 * e + c] != store[0].palette[3 * e + c]) {
        r.Fail(
            Format("entry %d differs from record 0's: the second caption's ramp (101..121) "
                   "must be carried here for its fade-out",
                   e));
        return r.Take();
      }
    }
  }
  // Where the dots fly the background stays dark and quiet, so the dimmest of the green
  // dots (luma 0.06) still reads against it.
  const std::vector<uint8_t>& sweep = DotSweep();
  int pixels = 0, bright = 0;
  float sum = 0, steps = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x + 1 < kW; ++x) {
      if (!sweep[y * kW + x]) continue;
      const float l = r.Luma(x, y);
      ++pixels;
      sum += l;
      bright += l > 0.30f;
      steps += std::abs(l - r.Luma(x + 1, y));
    }
  }
  if (pixels > 0) {
    if (bright > 0) {
      r.Fail(Format("%d pixels where the dots fly are brighter than luma 0.30 (the dots get lost)",
                    bright));
    }
    if (sum / pixels > 0.12f) {
      r.Fail(
          Format("where the dots fly the background averages luma %.3f, above 0.12", sum / pixels));
    }
    if (steps / pixels > 0.03f) {
      r.Fail(Format("where the dots fly the background is too busy (mean step %.3f, over 0.03)",
                    steps / pixels));
    }
  }
  return r.Take();
}

}  // namespace forge
