// Record 5: the night sky behind the glass greetings text. An aurora in 21 shades
// (101..121, the colours the glass tints) over dark mountain ridges in 98..100. The glass
// adds a fixed (10, 10, 20) to what lies under it, so the sky is a deep blue rather than
// black: on black the glass would be a dim slate blue, on this blue it is a bright ice.
#include <cmath>

#include "forge/scenes/noise.h"
#include "forge/scenes/paint.h"
#include "forge/scenes/scenes.h"

namespace forge {

using namespace scenes;

namespace {

constexpr int kSky = 101, kSkyCount = 21;

// Brightness of one aurora curtain at (x, y): a sharp lower hem on a wavy line, rays
// fading upwards, streaked by vertical noise.
float Curtain(float x, float y, float base, float amplitude, float phase, float height,
              uint32_t seed) {
  float hem = base + amplitude * std::sin(x * 0.021f + phase) +
              amplitude * 0.5f * std::sin(x * 0.047f + phase * 2.3f) +
              (Fbm(x * 0.02f, 0.5f, 3, seed) - 0.5f) * 18.0f;
  float d = hem - y;
  float glow = d >= 0 ? std::exp(-d / height) : std::exp(d / 2.5f);
  float rays = 0.45f + 0.75f * Fbm(x * 0.09f, y * 0.004f, 3, seed + 7);
  float fade = Smoothstep(-20, 60, x) * Smoothstep(340, 250, x) * 0.6f + 0.4f;
  return glow * rays * fade;
}

}  // namespace

void PaintGlassBackground(driver::PictureRecord& record) {
  record.pixels.fill(0);
  record.palette.fill(0);
  // Sky and aurora in one ramp: night blue, teal, green, pale mint. The glass adds
  // (10, 10, 20), so every entry stays below (54, 54, 44).
  SetRamp(record, kSky, kSkyCount,
          {{0.0f, Hex(0x060c24)},
           {0.22f, Hex(0x162a5c)},
           {0.42f, Hex(0x1c4a7a)},
           {0.62f, Hex(0x248680)},
           {0.82f, Hex(0x54c08a)},
           {1.0f, Hex(0xa8d4a0)}});
  SetEntry(record, 100, Hex(0x161e36));  // far ridge
  SetEntry(record, 99, Hex(0x0b1020));   // near ridge
  SetEntry(record, 98, Hex(0x030409));   // foreground

  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      float sky = 0.16f + 0.14f * Smoothstep(0, 150, fy);
      float aurora = 0.62f * Curtain(fx, fy, 96, 14, 0.4f, 34, 11) +
                     0.42f * Curtain(fx, fy, 64, 10, 2.1f, 22, 23);
      float star = Hash2(x, y, 5);
      if (star > 0.9965f && aurora < 0.25f) sky = 0.55f + (star - 0.9965f) * 120;
      record.Pixel(x, y) = RampDithered(kSky, kSkyCount, sky + aurora, x, y);
    }
  }
  // Three ridges, each lower and darker than the one behind it.
  struct Ridge {
    float base, amplitude, scale;
    uint32_t seed;
    uint8_t colour;
  };
  const Ridge kRidges[] = {
      {150, 26, 0.012f, 31, 100}, {166, 20, 0.02f, 37, 99}, {183, 14, 0.035f, 41, 98}};
  for (const Ridge& ridge : kRidges) {
    for (int x = 0; x < 320; ++x) {
      float n = Fbm(x * ridge.scale, ridge.seed * 0.1f, 5, ridge.seed);
      int top = static_cast<int>(ridge.base + (0.5f - n) * 2 * ridge.amplitude);
      if (top < 143) top = 143;
      for (int y = top; y < 200; ++y) record.Pixel(x, y) = ridge.colour;
    }
  }
}

}  // namespace forge
