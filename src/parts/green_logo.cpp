// GreenLogoPart: the wipes in, then the frame loop over pages 0 and 1. The upper logo
// (rows 0..113) is copied to both frame pages once and never redrawn; each frame redraws
// the wave below it, the credits and, on top of both, the logo's lower rows 103..144 from a
// linear band so the text slides up behind the logo's edge.
#include "parts/green_logo.h"

#include "driver/picture_loader.h"
#include "modex/modex.h"
#include "music/music.h"
#include "pc/access.h"
#include "pc/services.h"
#include "toolkit/fonts.h"
#include "toolkit/shadow_palette.h"
#include "toolkit/tables.h"
#include "toolkit/transitions.h"

namespace {

constexpr uint16_t kBandTop = 103;
constexpr uint16_t kBandRows = 42;
constexpr uint16_t kBandWidth = 320;
// The band needs 13,440 bytes; the buffer is one byte longer.
constexpr size_t kBandBytes = 13441;

constexpr uint8_t kDarkRed = 100;
constexpr uint8_t kLightRed = 101;

void GreenLogoSetUp(uint8_t* band) {
  MxShowPage(0);
  MxSetDrawPage(3);
  MxClearPage(0);
  MxSetDrawPage(1);
  MxClearPage(0);
  LoadPicture("GREENLGO.DAT", 15, 0, 0, 0, 59, 3, 0);

  // Whatever the previous part left in page 2 is wiped to the black page 3; the DAC then
  // takes the shadow colours while nothing but black is on screen.
  TileSweepTransition();
  FadeRange(0, 255, 62, 1, 0);
  MxSetDrawPage(2);
  MxClearPage(0);
  MxCopyPage(1, 3);
  music::StopModule();
  music::PlayModule("quirn02.dat");
  TileSweepTransition();

  MxCopyPage(1, 2);
  for (uint16_t row = 0; row < kBandRows; ++row) {
    for (uint16_t x = 0; x < kBandWidth; ++x) {
      band[row * kBandWidth + x] = MxGetPixel(x, static_cast<uint16_t>(kBandTop + row));
    }
  }
}

}  // namespace

int16_t WaveBorderX(int16_t phase_plus_y) {
  return static_cast<int16_t>(160 + TrigTable[WrapDegrees(phase_plus_y)].Sin /
                                        static_cast<int32_t>(kWaveDivisor));
}

void GreenLogoPart() {
  uint8_t* band = pc::HeapAlloc(kBandBytes);
  GreenLogoSetUp(band);

  MxSetDrawPage(0);
  int b = 0;
  int16_t phase = 0;
  int s = 16;
  int k = 1;
  MxSetColor(kDarkRed, 27, 0, 0);
  MxSetColor(kLightRed, 45, 0, 0);
  // The medium font's shades as greys: the red ramp's value in all three components.
  for (int c = 240; c <= 245; ++c) {
    const uint8_t v = FontShadePalette[3 * c];
    MxSetColor(static_cast<uint8_t>(c), v, v, v);
  }
  MxCopyRect(2, 0, 0, 319, 113, 0, 0, 0);
  MxCopyRect(2, 0, 0, 319, 113, 1, 0, 0);

  pc::Report(pc::DemoEventKind::kFrameLoopStart);
  do {
    MxShowPage(static_cast<uint16_t>(b));
    b = 1 - b;
    MxSetDrawPage(static_cast<uint16_t>(b));
    phase = static_cast<int16_t>(phase + 8);
    if (phase >= 360) phase = static_cast<int16_t>(phase - 360);

    for (uint16_t y = 113; y <= 199; ++y) {
      const auto x = static_cast<uint16_t>(WaveBorderX(static_cast<int16_t>(phase + y)));
      MxDrawLine(0, y, x, y, kDarkRed);
      MxDrawLine(static_cast<uint16_t>(x + 1), y, 319, y, kLightRed);
    }

    --s;
    if (s <= 0) {
      s = 16;
      ++k;
    }
    for (int n = 0; n <= 5; ++n) {
      DrawMediumText(CreditsLine(k + n), 4, static_cast<int16_t>(104 + s + 16 * n), 0, 2);
    }
    MxDrawBitmapTransparent(band, 0, kBandTop, kBandWidth, kBandRows);
  } while (!pc::KeyPressed() && k <= 21);
  pc::Report(pc::DemoEventKind::kFrameLoopEnd);

  if (pc::KeyPressed()) pc::ReadKey();
  pc::HeapFree(band);
  // The last drawn frame was never shown; it is the picture the melt starts from.
  MxCopyPage(static_cast<uint16_t>(b), 2);
  MxSetDrawPage(3);
  MxClearPage(0);
  MeltTransition();
}
