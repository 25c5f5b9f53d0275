// MixedLogoPart: picture 7 (a black background with four layers in colours 101..115) in
// page 2, the clean logo of picture 8 in page 3. Every frame rebuilds the logo column by
// column in a memory bitmap, each column displaced on a sine and a cosine path, and lays
// the bitmap over a fresh copy of the background; a counter stepped per column strobes
// one layer at a time in purple.
#include "parts/mixed_logo_part.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "driver/picture_loader.h"
#include "modex/modex.h"
#include "music/music.h"
#include "pc/access.h"
#include "pc/services.h"
#include "toolkit/tables.h"

namespace {

constexpr uint16_t kBackgroundPage = 2;
constexpr uint16_t kLogoPage = 3;

constexpr uint16_t kBitmapWidth = 320;
constexpr uint16_t kBitmapHeight = 85;
constexpr size_t kBitmapSize = 27201;    // one byte more than 320 x 85
constexpr size_t kClearedColumns = 301;  // columns 0..300 of every row
constexpr uint16_t kBitmapY = 50;

constexpr int16_t kLogoLastColumn = 257;
constexpr int16_t kLogoLastRow = 48;
constexpr int kFrameCount = 75;

constexpr uint8_t kLayerBase = 100;
constexpr uint8_t kLayerFirst = 101;
constexpr uint8_t kLayerLast = 115;
constexpr uint8_t kFlashOn = 1;
constexpr uint8_t kFlashOff = 51;

void DarkenLayers() {
  for (int i = kLayerFirst; i <= kLayerLast; ++i) MxSetColor(static_cast<uint8_t>(i), 0, 0, 0);
}

}  // namespace

MixedLogoOffset MixedLogoColumnOffset(int16_t a1, int16_t a2, int32_t Z) {
  return {static_cast<int16_t>(16 + TrigTable[a1].Sin / Z),
          static_cast<int16_t>(20 + TrigTable[a2].Cos / Z)};
}

int32_t MixedLogoScale(double z) {
  return static_cast<int32_t>(std::nearbyint(z * 3000.0));
}

FlashAction MixedLogoFlashAction(uint8_t fc) {
  if (fc == kFlashOn) return FlashAction::kLight;
  if (fc >= kFlashOff) return FlashAction::kDarken;
  return FlashAction::kNone;
}

uint8_t ChooseFlashLayer(uint8_t previous) {
  uint8_t Layer = 0;
  do {
    Layer = static_cast<uint8_t>(pc::Random(4) + 1);
  } while (Layer == previous);
  return Layer;
}

void MixedLogoPart() {
  uint8_t* Bitmap = pc::HeapAlloc(kBitmapSize);
  MxShowPage(0);
  MxClearPage(0);
  MxSetDrawPage(kBackgroundPage);
  MxClearPage(0);
  // Only colour 0 from this picture; its background value 100 stays the black page.
  LoadPicture("MIXED.DAT", 7, 0, 0, 0, 0, 2, 100);
  MxSetDrawPage(kLogoPage);
  MxClearPage(0);
  LoadPicture("LOGO5-2.DAT", 8, 0, 0, 0, 34, 2, 255);
  MxSetDrawPage(0);
  MxClearPage(0);
  music::StopModule();
  music::PlayModule("quirn03.dat");

  pc::Randomize();
  DarkenLayers();
  std::memset(Bitmap, 0, kBitmapSize);
  MxShowPage(0);
  uint16_t b = 0;
  MxCopyPage(kBackgroundPage, 1);
  MxCopyPage(kBackgroundPage, 0);

  double z = 40.0;
  double dz = 2.0;
  int16_t a1 = 0;
  int16_t a2 = 180;
  uint8_t fc = 0;
  uint8_t Layer = 0;
  int Frames = 0;
  pc::Report(pc::DemoEventKind::kFrameLoopStart);
  do {
    MxShowPage(b);
    b = static_cast<uint16_t>(1 - b);
    MxCopyPage(kBackgroundPage, b);
    MxSetDrawPage(kLogoPage);  // read the clean logo

    for (int Row = 0; Row < kBitmapHeight; ++Row) {
      std::memset(Bitmap + Row * kBitmapWidth, 0, kClearedColumns);
    }
    const int32_t Z = MixedLogoScale(z);
    for (int16_t x = 0; x <= kLogoLastColumn; ++x) {
      ++a1;
      ++a2;
      const MixedLogoOffset Offset = MixedLogoColumnOffset(a1, a2, Z);
      // Two pixels wide: the right one is overwritten by the next column's left one.
      uint8_t* Target = Bitmap + Offset.top * kBitmapWidth + x + Offset.left;
      for (int16_t y = 0; y <= kLogoLastRow; ++y) {
        Target[0] = MxGetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
        Target[1] = MxGetPixel(static_cast<uint16_t>(x + 1), static_cast<uint16_t>(y));
        Target += kBitmapWidth;
      }
      if (a1 >= 360) a1 = 0;
      if (a2 >= 360) a2 = 0;

      // Stepped per column, not per frame, and not tied to the retrace: the flashes strobe.
      ++fc;
      switch (MixedLogoFlashAction(fc)) {
        case FlashAction::kLight: {
          DarkenLayers();
          Layer = ChooseFlashLayer(Layer);
          for (uint8_t Mask : LayerMaskTable[Layer - 1]) {
            MxSetColor(static_cast<uint8_t>(kLayerBase + Mask), 30, 0, 15);
          }
          break;
        }
        case FlashAction::kDarken:
          DarkenLayers();
          break;
        case FlashAction::kNone:
          break;
      }
    }
    MxSetDrawPage(b);
    MxDrawBitmapTransparent(Bitmap, 0, kBitmapY, kBitmapWidth, kBitmapHeight);

    z += dz;
    if (z <= 20.0 || z >= 50.0) dz = -dz;
    ++Frames;
  } while (!pc::KeyPressed() && Frames < kFrameCount);
  pc::Report(pc::DemoEventKind::kFrameLoopEnd);

  if (pc::KeyPressed()) pc::ReadKey();
  pc::HeapFree(Bitmap);
  // The frame on the screen; the next part clears page 2 before its opening transition.
  MxCopyPage(static_cast<uint16_t>(1 - b), kBackgroundPage);
}
