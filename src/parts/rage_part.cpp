// RagePart: picture 10 halved into a heap buffer, one 65 x 41 tile sampled from it per
// frame with ScaledBlit and repeated over the page by latched copies, the wire torus
// drawn over it. Starts the fourth module and leaves it playing; no closing transition.
#include "parts/rage_part.h"

#include <algorithm>
#include <cmath>

#include "driver/picture_loader.h"
#include "modex/modex.h"
#include "music/music.h"
#include "parts/scaled_blit.h"
#include "pc/access.h"
#include "pc/services.h"
#include "toolkit/shadow_palette.h"
#include "toolkit/tables.h"

namespace {

constexpr uint16_t kPicturePage = 3;
constexpr int kHalfPictureBytes = 160 * 100;
constexpr int16_t kFrameCount = 300;

constexpr double kTrigScale = 1000000.0;
constexpr double kPanRadiusX = 40.0;
constexpr double kPanRadiusY = 25.0;
constexpr int16_t kPanStep = 3;    // degrees per frame
constexpr int16_t kTorusStep = 5;  // degrees per frame

// One tile covers columns 0..64 and rows 0..40; the copies lay the next tile over its
// last column and row, so the grid repeats every 64 x 40 pixels.
constexpr int16_t kTileWidth = 64;
constexpr int16_t kTileHeight = 40;
constexpr int kTileCopies = 4;
constexpr uint16_t kLastColumn = 319;
constexpr uint16_t kLastRow = 199;

constexpr uint8_t kGreyFirst = 200;
constexpr int kGreyShades = 19;

// The four copies of the tile along the top band, then four copies of the band down the
// page. The layer clips nothing, so the last copy of each run is cut at the page edge
// here; uncut, it would wrap into the next row or into the page below.
void RepeatTile(uint16_t p) {
  for (int k = 1; k <= kTileCopies; ++k) {
    const uint16_t DestX = static_cast<uint16_t>(kTileWidth * k);
    const uint16_t X2 = std::min<uint16_t>(kTileWidth, static_cast<uint16_t>(kLastColumn - DestX));
    MxCopyRect(p, 0, 0, X2, kTileHeight, p, DestX, 0);
  }
  for (int k = 1; k <= kTileCopies; ++k) {
    const uint16_t DestY = static_cast<uint16_t>(kTileHeight * k);
    const uint16_t Y2 = std::min<uint16_t>(kTileHeight, static_cast<uint16_t>(kLastRow - DestY));
    MxCopyRect(p, 0, 0, kLastColumn, Y2, p, 0, DestY);
  }
}

}  // namespace

int16_t RagePanX(int16_t A) {
  const double Sin = TrigTable[A].Sin / kTrigScale;
  return static_cast<int16_t>(std::nearbyint(Sin * kPanRadiusX) + 40);
}

int16_t RagePanY(int16_t A) {
  const double Cos = TrigTable[A].Cos / kTrigScale;
  return static_cast<int16_t>(std::nearbyint(Cos * kPanRadiusY) + 25);
}

int16_t RageSourceWidth(int16_t z) {
  return static_cast<int16_t>((z * 8) / 5 + 1);
}

int16_t RageSourceHeight(int16_t z) {
  return static_cast<int16_t>(z + 1);
}

void StepRageZoom(int16_t& z, int16_t& step) {
  z = static_cast<int16_t>(z + step);
  if (z <= 10 || z >= 49) step = static_cast<int16_t>(-step);
}

void RagePart() {
  // One spare byte past the 160 x 100 picture.
  uint8_t* Half = pc::HeapAlloc(kHalfPictureBytes + 1);

  MxShowPage(0);
  MxClearPage(0);
  MxSetDrawPage(kPicturePage);
  // The palette goes to the shadow palette only; the fade below brings it to the DAC.
  LoadPicture("RAGE.DAT", 10, 0, 0, 0, 255, 3, 255);
  music::StopModule();
  music::PlayModule("quirn04.dat");

  for (uint16_t y = 0; y < 100; ++y) {
    for (uint16_t x = 0; x < 160; ++x) {
      Half[y * kHalfPictureStride + x] =
          MxGetPixel(static_cast<uint16_t>(2 * x), static_cast<uint16_t>(2 * y));
    }
  }

  WireRings Rings = kInitialWireRings;
  int8_t StepX = 1;
  int8_t StepY = 1;
  int16_t z = 20;
  int16_t ZoomStep = 1;
  int16_t A = 0;
  int16_t B = 0;
  uint16_t Frames = 0;
  // Entry 200 stays as the previous part left it (black): edges shaded 0 vanish.
  uint8_t g = 3;
  for (int t = 1; t <= kGreyShades; ++t) {
    g = static_cast<uint8_t>((g + 3) % 63);
    MxSetColor(static_cast<uint8_t>(kGreyFirst + t), g, g, g);
  }

  uint16_t p = 0;
  MxShowPage(0);
  // Page 0 is black, so the picture's colours come up while nothing shows yet.
  FadeRange(0, 199, 62, 1, 0);

  pc::Report(pc::DemoEventKind::kFrameLoopStart);
  do {
    MxShowPage(p);
    p = static_cast<uint16_t>(1 - p);
    MxSetDrawPage(p);

    A = static_cast<int16_t>((A + kPanStep) % 360);
    const int16_t SX = RagePanX(A);
    const int16_t SY = RagePanY(A);
    ScaledBlit(kTileWidth, kTileHeight, 0, 0, RageSourceWidth(z), RageSourceHeight(z), SX, SY,
               Half);
    RepeatTile(p);

    B = static_cast<int16_t>((B + kTorusStep) % 360);
    DrawWireTorus(Rings, StepX, StepY, B);

    ++Frames;
    StepRageZoom(z, ZoomStep);
  } while (!pc::KeyPressed() && Frames < kFrameCount);
  pc::Report(pc::DemoEventKind::kFrameLoopEnd);

  if (pc::KeyPressed()) pc::ReadKey();
  pc::HeapFree(Half);
}
