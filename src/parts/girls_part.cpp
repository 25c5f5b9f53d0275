// GirlsPart: picture 18 in page 3 behind a 161-column flag drawn from slanted line pairs
// onto pages 0 and 1 in turn. The flag's colours 2, 3 and 4 are set in the shadow palette
// before the fade-in, so the flag fades in and out with the picture.
#include "parts/girls_part.h"

#include <cstdint>

#include "driver/picture_loader.h"
#include "modex/modex.h"
#include "music/music.h"
#include "pc/access.h"
#include "pc/services.h"
#include "toolkit/shadow_palette.h"
#include "toolkit/tables.h"

namespace {

constexpr uint16_t kCleanPage = 3;
constexpr uint16_t kHandOverPage = 2;

constexpr uint8_t kTopBand = 2;     // red
constexpr uint8_t kMiddleBand = 3;  // white
constexpr uint8_t kBottomBand = 4;  // blue

constexpr int16_t kWaveStep = 10;         // degrees per frame
constexpr int32_t kWaveDivisor = 45'000;  // sin x 1,000,000 to +-22 rows
constexpr int16_t kWaveRow = 70;
constexpr int16_t kFlagLeft = 80;
constexpr int16_t kFadeSteps = 62;

uint16_t Coord(int V) {
  return static_cast<uint16_t>(V);
}

// One column: two neighbouring slanted lines, each three 20-row segments, one per band.
// The second line lies one pixel to the right of the first.
void DrawFlagColumn(int16_t x, int16_t t, int8_t s) {
  for (int Offset = 0; Offset <= 1; ++Offset) {
    const int X = x + Offset;
    MxDrawLine(Coord(X), Coord(t), Coord(X + s), Coord(t + 20), kTopBand);
    MxDrawLine(Coord(X + s), Coord(t + 21), Coord(X + 2 * s), Coord(t + 40), kMiddleBand);
    MxDrawLine(Coord(X + 2 * s), Coord(t + 41), Coord(X + 3 * s), Coord(t + 60), kBottomBand);
  }
}

}  // namespace

FlagColumn FlagColumnAt(int16_t w, int16_t j, int8_t s) {
  const int32_t Sin = TrigTable[WrapDegrees(static_cast<int16_t>(w + j))].Sin;
  const int16_t y = static_cast<int16_t>(kWaveRow + Sin / kWaveDivisor);
  const int16_t h = static_cast<int16_t>(s / 2);
  return {static_cast<int16_t>(j + kFlagLeft + h), static_cast<int16_t>(y + h)};
}

void StepFlagSlant(int8_t& s, int8_t& Step) {
  s = static_cast<int8_t>(s + Step);
  if (s < -20 || s >= 20) Step = static_cast<int8_t>(-Step);
}

void GirlsPart() {
  MxSetDrawPage(kCleanPage);
  MxClearPage(0);
  // The whole palette into the shadow palette only; colour 255 is left out of the page.
  LoadPicture("GIRLS.DAT", 18, 0, 0, 0, 255, 3, 255);
  uint16_t Frame = 0;
  music::StopModule();
  music::PlayModule("quirn05.dat");

  MxShowPage(0);
  uint16_t p = 0;
  MxCopyPage(kCleanPage, 1);
  MxCopyPage(kCleanPage, 0);
  // The picture is on screen under the previous part's palette; the flag colours go into
  // entries the picture leaves black.
  ShadowPalette[3 * kTopBand] = 63;
  ShadowPalette[3 * kMiddleBand] = 63;
  ShadowPalette[3 * kMiddleBand + 1] = 63;
  ShadowPalette[3 * kMiddleBand + 2] = 63;
  ShadowPalette[3 * kBottomBand + 2] = 40;
  FadeRange(0, 255, kFadeSteps, 1, 0);

  int16_t w = 0;
  int8_t s = 10;
  int8_t Step = 1;
  pc::Report(pc::DemoEventKind::kFrameLoopStart);
  do {
    MxShowPage(p);
    p = static_cast<uint16_t>(1 - p);
    MxSetDrawPage(p);
    MxCopyPage(kCleanPage, p);
    w = WrapDegrees(static_cast<int16_t>(w + kWaveStep));
    for (int16_t j = 0; j < kFlagColumns; ++j) {
      const FlagColumn Column = FlagColumnAt(w, j, s);
      DrawFlagColumn(Column.x, Column.t, s);
    }
    StepFlagSlant(s, Step);
    ++Frame;
  } while (!pc::KeyPressed() && Frame != kGirlsFrames);
  pc::Report(pc::DemoEventKind::kFrameLoopEnd);

  if (pc::KeyPressed()) pc::ReadKey();
  FadeRange(0, 255, kFadeSteps, 0, 0);
  MxSetDrawPage(kHandOverPage);
  MxClearPage(0);
}
