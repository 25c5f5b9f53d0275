// Records 1-4: four frames of a chrome ball on a chain swinging under a brass gantry over
// a checkerboard, ray-traced. Frames 0..3 run from one end of the swing to the other, so
// the played order 0, 1, 2, 3, 2, 1 reads as a smooth back-and-forth. One palette for all
// four; pixel values 2..176 only.
#include <cmath>

#include "forge/scenes/paint.h"
#include "forge/scenes/scenes.h"
#include "forge/scenes/tracer.h"

namespace forge {

using namespace scenes;

namespace {

constexpr int kSky = 2, kSkyCount = 24;         // 2..25
constexpr int kTileA = 26, kTileCount = 24;     // 26..49
constexpr int kTileB = 50;                      // 50..73
constexpr int kChrome = 74, kChromeCount = 56;  // 74..129
constexpr int kBrass = 130, kBrassCount = 40;   // 130..169
constexpr float kSwingDeg = 34.0f;

enum MaterialId { kFloor, kChromeMat, kBrassMat };

Rgb SkyColour(Vec3 d) {
  float t = Clamp01(d.y * 1.6f + 0.1f);
  return GradientAt(
      {{0.0f, Hex(0xe09ab8)}, {0.12f, Hex(0x7a4088)}, {0.4f, Hex(0x2a2a6a)}, {1.0f, Hex(0x04061c)}},
      t);
}

void BuildPalette(driver::PictureRecord& r) {
  r.palette.fill(0);
  SetRamp(r, kSky, kSkyCount,
          {{0.0f, Hex(0x04061c)},
           {0.4f, Hex(0x2a2a6a)},
           {0.75f, Hex(0x7a4088)},
           {1.0f, Hex(0xe09ab8)}});
  SetRamp(r, kTileA, kTileCount,
          {{0.0f, Hex(0x02020a)}, {0.5f, Hex(0x4a4060)}, {1.0f, Hex(0xf0e8f0)}});
  SetRamp(r, kTileB, kTileCount,
          {{0.0f, Hex(0x02020a)}, {0.6f, Hex(0x24145a)}, {1.0f, Hex(0x6050c0)}});
  // Chrome: deep blue shadows, white horizon, brown to gold ground.
  SetRamp(r, kChrome, kChromeCount,
          {{0.0f, Hex(0x020418)},
           {0.3f, Hex(0x2a3a8a)},
           {0.55f, Hex(0x9ab0e0)},
           {0.7f, Hex(0xffffff)},
           {0.78f, Hex(0x8a5a2a)},
           {0.92f, Hex(0xe0a040)},
           {1.0f, Hex(0xfff0c0)}});
  SetRamp(r, kBrass, kBrassCount,
          {{0.0f, Hex(0x140802)},
           {0.4f, Hex(0x6a3a0c)},
           {0.75f, Hex(0xd09030)},
           {1.0f, Hex(0xfff4c0)}});
}

}  // namespace

void PaintSwingFrames(driver::PictureRecord (&frames)[4]) {
  Scene scene;
  Material floor;
  floor.colour = Hex(0xf0e8f0);
  floor.colour2 = Hex(0x6050c0);
  floor.checker_size = 1.0f;
  floor.specular = 0.2f;
  floor.reflect = 0.25f;
  floor.fade_distance = 40.0f;
  Material chrome;
  chrome.colour = Hex(0xc0c8d8);
  chrome.ambient = 0.05f;
  chrome.diffuse = 0.25f;
  chrome.specular = 1.0f;
  chrome.shininess = 60;
  chrome.reflect = 0.8f;
  Material brass;
  brass.colour = Hex(0xe0a040);
  brass.diffuse = 0.9f;
  brass.specular = 0.7f;
  brass.shininess = 25;
  brass.reflect = 0.15f;
  scene.materials = {floor, chrome, brass};
  scene.sky = SkyColour;
  scene.lights = {{{-6, 9, -5}, {1, 1, 1}}};
  scene.planes = {{{0, 1, 0}, 0, kFloor}};
  // The gantry: two posts and a beam.
  scene.boxes = {{{-3.2f, 2.3f, 0}, {}, {0.18f, 2.3f, 0.18f}, kBrassMat},
                 {{3.2f, 2.3f, 0}, {}, {0.18f, 2.3f, 0.18f}, kBrassMat},
                 {{0, 4.7f, 0}, {}, {3.5f, 0.17f, 0.22f}, kBrassMat},
                 {{-3.2f, 0.06f, 0}, {}, {0.45f, 0.06f, 0.45f}, kBrassMat},
                 {{3.2f, 0.06f, 0}, {}, {0.45f, 0.06f, 0.45f}, kBrassMat}};
  const Vec3 pivot{0, 4.5f, 0};
  const float length = 3.05f;
  const Camera camera{{0.6f, 2.9f, -8.6f}, {0, 2.25f, 0}, 44};

  std::vector<MaterialRamp> ramps = {
      {kSky, kSkyCount, true, 0.0f, 0.68f},
      {kTileA, 2 * kTileCount, false},
      {kChrome, kChromeCount, true, 0.02f, 0.72f},
      {kBrass, kBrassCount, true, 0.0f, 0.95f},
  };
  for (int k = 0; k < 4; ++k) {
    float angle = kSwingDeg * std::cos(kPi * k / 3.0f) * kPi / 180.0f;
    Vec3 dir{std::sin(angle), -std::cos(angle), 0};
    Scene frame_scene = scene;
    frame_scene.spheres = {{pivot + dir * length, 0.74f, kChromeMat}, {pivot, 0.12f, kBrassMat}};
    // Chain links along the swing, each turned a quarter about the chain from the last.
    const int kLinks = 11;
    for (int i = 0; i < kLinks; ++i) {
      Vec3 at = pivot + dir * (0.2f + i * 0.215f);
      Frame3 f;
      f.u = dir;
      f.v = (i & 1) ? Vec3{0, 0, 1} : Normalize(Cross(dir, Vec3{0, 0, 1}));
      f.w = Cross(f.u, f.v);
      frame_scene.tori.push_back({at, f, 0.13f, 0.045f, kChromeMat});
    }
    TracedImage image = Trace(frame_scene, camera);
    BuildPalette(frames[k]);
    MapToRamps(image, ramps, frames[k]);
  }
}

}  // namespace forge
