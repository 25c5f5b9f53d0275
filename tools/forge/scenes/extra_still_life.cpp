// Record 22: a ray-traced still life in the show's style, for a credits screen. Two
// interlocked rings, one gold and one chrome, stand on a mirror-polished checkerboard
// between a red and a blue ball, under a dusk sky; every material in its own ramp.
#include <cmath>

#include "forge/scenes/paint.h"
#include "forge/scenes/scenes.h"
#include "forge/scenes/tracer.h"

namespace forge {

using namespace scenes;

namespace {

constexpr int kSky = 1, kSkyN = 32;          // 1..32
constexpr int kTileA = 33, kTileN = 24;      // 33..56
constexpr int kTileB = 57;                   // 57..80
constexpr int kGold = 81, kGoldN = 48;       // 81..128
constexpr int kChrome = 129, kChromeN = 48;  // 129..176
constexpr int kRed = 177, kBallN = 32;       // 177..208
constexpr int kBlue = 209;                   // 209..240

enum MaterialId { kFloorMat, kGoldMat, kChromeMat, kRedMat, kBlueMat };

Rgb Dusk(Vec3 d) {
  float t = Clamp01(d.y * 1.8f + 0.02f);
  return GradientAt(
      {{0.0f, Hex(0xf0a060)}, {0.12f, Hex(0xc05068)}, {0.4f, Hex(0x402a70)}, {1.0f, Hex(0x060824)}},
      t);
}

}  // namespace

void PaintExtraOne(driver::PictureRecord& record) {
  record.palette.fill(0);
  SetRamp(record, kSky, kSkyN,
          {{0.0f, Hex(0x060824)},
           {0.45f, Hex(0x402a70)},
           {0.75f, Hex(0xc05068)},
           {1.0f, Hex(0xffc080)}});
  SetRamp(record, kTileA, kTileN,
          {{0.0f, Hex(0x040308)}, {0.55f, Hex(0x6a5a70)}, {1.0f, Hex(0xfff0e8)}});
  SetRamp(record, kTileB, kTileN,
          {{0.0f, Hex(0x020206)}, {0.6f, Hex(0x1a1430)}, {1.0f, Hex(0x8a6a90)}});
  SetRamp(record, kGold, kGoldN,
          {{0.0f, Hex(0x1a0a02)},
           {0.35f, Hex(0x7a4210)},
           {0.7f, Hex(0xe0a030)},
           {1.0f, Hex(0xfffce0)}});
  SetRamp(record, kChrome, kChromeN,
          {{0.0f, Hex(0x020418)},
           {0.3f, Hex(0x2a3a8a)},
           {0.55f, Hex(0xa0b4e8)},
           {0.68f, Hex(0xffffff)},
           {0.76f, Hex(0x8a5a2a)},
           {0.9f, Hex(0xe0a040)},
           {1.0f, Hex(0xfff0c0)}});
  SetRamp(record, kRed, kBallN,
          {{0.0f, Hex(0x140204)},
           {0.55f, Hex(0xa01020)},
           {0.85f, Hex(0xff5040)},
           {1.0f, Hex(0xfff0e0)}});
  SetRamp(record, kBlue, kBallN,
          {{0.0f, Hex(0x020414)},
           {0.55f, Hex(0x1838b0)},
           {0.85f, Hex(0x50a0ff)},
           {1.0f, Hex(0xf0f8ff)}});

  Scene scene;
  Material floor;
  floor.colour = Hex(0xfff0e8);
  floor.colour2 = Hex(0x2a2038);
  floor.checker_size = 1.2f;
  floor.specular = 0.3f;
  floor.reflect = 0.35f;
  floor.fade_distance = 28.0f;
  Material gold;
  gold.colour = Hex(0xe0a030);
  gold.ambient = 0.1f;
  gold.diffuse = 0.6f;
  gold.specular = 0.9f;
  gold.shininess = 40;
  gold.reflect = 0.45f;
  Material chrome = gold;
  chrome.colour = Hex(0xc8d0e0);
  chrome.diffuse = 0.2f;
  chrome.reflect = 0.8f;
  chrome.shininess = 70;
  Material red;
  red.colour = Hex(0xd02030);
  red.specular = 0.8f;
  red.shininess = 50;
  red.reflect = 0.15f;
  Material blue = red;
  blue.colour = Hex(0x3060f0);
  scene.materials = {floor, gold, chrome, red, blue};
  scene.sky = Dusk;
  scene.lights = {{{-7, 10, -6}, {1, 0.95f, 0.9f}}};
  scene.planes = {{{0, 1, 0}, 0, kFloorMat}};
  // The gold ring faces the viewer; the chrome ring, tilted back, runs through its hole
  // and holds the gold ring through its own: each centre lies on the other ring.
  const Frame3 facing{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  const Frame3 tilted{{1, 0, 0}, Normalize({0, 0.6f, 0.8f}), Normalize({0, -0.8f, 0.6f})};
  const float ring = 1.1f;
  scene.tori = {{{-ring / 2, 1.6f, 0}, facing, ring, 0.28f, kGoldMat},
                {{ring / 2, 1.6f, 0}, tilted, ring, 0.28f, kChromeMat}};
  scene.spheres = {{{-3.0f, 0.7f, -0.8f}, 0.7f, kRedMat}, {{3.0f, 0.7f, -0.6f}, 0.7f, kBlueMat}};
  const Camera camera{{-1.2f, 2.6f, -8.0f}, {0, 1.4f, 0}, 38};
  TracedImage image = Trace(scene, camera);
  std::vector<MaterialRamp> ramps = {
      {kSky, kSkyN, false},
      {kTileA, 2 * kTileN, false},
      {kGold, kGoldN, true, 0.0f, 0.95f},
      {kChrome, kChromeN, true, 0.02f, 0.75f},
      {kRed, kBallN, true, 0.0f, 0.8f},
      {kBlue, kBallN, true, 0.0f, 0.8f},
  };
  MapToRamps(image, ramps, record);
}

}  // namespace forge
