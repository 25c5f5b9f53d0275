// Record 17: a bent tunnel drawn in the sixteen-entry brown ramp that the worm part rotates.
// Each pixel's value is (depth + angle) modulo 16, so the rotation flies the viewer in.
#include <cmath>

#include "forge/scenes/paint.h"
#include "forge/scenes/scenes.h"

namespace forge {

using namespace scenes;

void PaintRampPicture(driver::PictureRecord& record) {
  record.pixels.fill(0);
  record.palette.fill(0);
  // Entries 16..31: black to (39, 35, 24), warming as it brightens.
  for (int k = 0; k < 16; ++k) {
    float t = k / 15.0f;
    float lift = std::pow(t, 1.25f);
    record.palette[(16 + k) * 3] = static_cast<uint8_t>(std::lround(39 * lift));
    record.palette[(16 + k) * 3 + 1] = static_cast<uint8_t>(std::lround(35 * std::pow(t, 1.35f)));
    record.palette[(16 + k) * 3 + 2] = static_cast<uint8_t>(std::lround(24 * std::pow(t, 1.6f)));
  }
  // 15 and 32 border the ramp in the shadow palette only; keep them the ramp's ends.
  SetEntry(record, 15, {0, 0, 0});
  SetEntry(record, 32, GetEntry(record, 31));

  // The far end of the tunnel lies up and right of the near end, so it bends away.
  const float far_x = 196, far_y = 70, near_x = 150, near_y = 112, reach = 230;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      float r = 100;
      float cx = 0, cy = 0;
      for (int i = 0; i < 8; ++i) {
        float k = std::fmin(r / reach, 1.0f);
        cx = far_x + (near_x - far_x) * k;
        cy = far_y + (near_y - far_y) * k;
        float dx = x + 0.5f - cx, dy = (y + 0.5f - cy) * 1.2f;
        r = std::sqrt(dx * dx + dy * dy);
      }
      float angle = std::atan2((y + 0.5f - cy) * 1.2f, x + 0.5f - cx);
      float depth = 46.0f / std::fmax(r, 1.0f);
      // Two spiral arms plus the rings of depth; angle turns whole arms so it wraps cleanly.
      float phase = depth * 5.0f + angle / (2 * kPi) * 3.0f;
      // Sixteen wall panels around the tunnel, every other one half a ring out of step:
      // the walls read as tiles that the rotation carries inwards.
      int panel = static_cast<int>(std::floor((angle / (2 * kPi) + 0.5f) * 16.0f + depth * 1.5f));
      if (panel & 1) phase += 0.5f;
      float v = (phase - std::floor(phase)) * 16.0f;
      int index = static_cast<int>(v);
      if (index > 15) index = 15;
      // Deep inside, the rings grow finer than pixels (the depth term alone runs 230 / r^2
      // ramp cycles per pixel): from a fifth of a cycle per pixel inwards the walls fade to
      // colour 0 through the ordered dither, and the tunnel ends in darkness before the
      // rings could alias into speckle.
      float dark = Smoothstep(36.0f, 58.0f, r);
      if (dark < Bayer4(x, y)) {
        record.Pixel(x, y) = 0;
      } else {
        record.Pixel(x, y) = static_cast<uint8_t>(16 + index);
      }
    }
  }
}

}  // namespace forge
