// SnowPart: mode 1 with a 360x400 virtual screen and one page, the view one pixel in so
// that the left wall is hidden. The page itself is the snow pile: a flake is stopped by
// any pixel that is not colour 0, and a flake whose slot is reused stays on the page.
// The loop runs unpaced on the shown page.
#include "parts/snow_part.h"

#include <cstdint>

#include "driver/demo_driver.h"
#include "driver/picture_loader.h"
#include "modex/modex.h"
#include "pc/services.h"
#include "toolkit/shadow_palette.h"

namespace {

constexpr uint16_t kLastRow = 399;
constexpr uint16_t kRightWall = 321;
constexpr int kDriftLast = 319;  // the drift test stops here; a slide may reach 320
constexpr uint16_t kSpawnFirst = 2;
constexpr uint16_t kSpawnRange = 316;  // released in columns 2..317
constexpr int16_t kFadeSteps = 62;
constexpr int16_t kFadeDelayMs = 15;

// Whether (X, Y) holds colour 0. Left of column 0 there is no page: always an obstacle,
// so a flake stays on the page where the wipe has taken the left wall away.
bool IsFree(int X, int Y) {
  if (X < 0) return false;
  return MxGetPixel(static_cast<uint16_t>(X), static_cast<uint16_t>(Y)) == 0;
}

}  // namespace

void MoveSnowFlake(SnowFlake& Flake) {
  if (Flake.y == kSnowParkedRow) return;
  int X = Flake.x;
  int Y = Flake.y;
  MxPutPixel(Flake.x, Flake.y, 0);
  // A flake on the bottom row stays there for good.
  if (Y < kLastRow) {
    const int Drift = static_cast<int>(pc::Random(3)) - 1;
    if (IsFree(X + Drift, Y) && IsFree(X, Y + 1) && X + Drift >= 0 && X + Drift <= kDriftLast) {
      X += Drift;
    }
    if (IsFree(X, Y + 1)) {
      ++Y;
    } else {
      // Sitting on something: slide down a free side, or step left above a free lower left.
      if (IsFree(X - 1, Y + 1) && IsFree(X + 1, Y + 1)) {
        ++Y;
        X += pc::Random(2) == 0 ? -1 : 1;
      } else if (IsFree(X - 1, Y + 1)) {
        --X;
      }
      if (IsFree(X + 1, Y + 1)) ++X;
    }
  }
  Flake.x = static_cast<uint16_t>(X);
  Flake.y = static_cast<uint16_t>(Y);
  MxPutPixel(Flake.x, Flake.y, kSnowColor);
}

SnowFlake ReleasedSnowFlake() {
  return {static_cast<uint16_t>(kSpawnFirst + pc::Random(kSpawnRange)), 0};
}

void SetSnowMode(uint16_t Mode, uint16_t Width, uint16_t Height, uint16_t Pages,
                 const char* Message) {
  if (!MxSetMode(Mode, Width, Height, Pages)) FatalError(Message);
}

void SnowPart() {
  BlackPalette();
  SetSnowMode(1, 360, 400, 1, "Unable to SET DA FUCKIN' VGA MODE ");
  MxShowPage(0);
  MxSetDrawPage(0);
  MxClearPage(0);
  MxSetColor(kSnowColor, 63, 63, 63);
  MxSetColor(kSnowWallColor, 63, 0, 0);
  // Column 0 is the left wall; showing from column 1 keeps it off the screen.
  MxSetView(0, 1, 0);
  MxDrawLine(0, 0, 0, kLastRow, kSnowWallColor);
  MxDrawLine(kRightWall, 0, kRightWall, kLastRow, kSnowWallColor);
  BlackPalette();
  // The lower picture's last ten rows land beyond row 399, in memory that is not shown.
  LoadPicture("XMAS1.DAT", 19, 0, 210, 0, 255, 3, 0);
  LoadPicture("XMAS2.DAT", 20, 0, 20, 0, 255, 3, 0);
  FadeRange(0, 255, kFadeSteps, 1, kFadeDelayMs);
  MxSetColor(kSnowColor, 63, 63, 63);
  pc::Randomize();
  for (SnowFlake& Flake : SnowFlakes) Flake = {0, kSnowParkedRow};
  int16_t F = 0;
  uint16_t S = 0;

  do {
    ++S;
    if (S > kSnowFlakes) S = 1;
    ++F;
    if (F <= kSnowSpawnFrames) {
      // The slot's previous flake stays where it lies, as part of the pile.
      SnowFlakes[S - 1] = ReleasedSnowFlake();
    } else {
      const uint16_t Row = static_cast<uint16_t>(F - kSnowSpawnFrames);
      // The wipe covers rows 1..399; the last iteration's row lies beyond the page.
      if (Row <= kLastRow) MxDrawLine(0, Row, 320, Row, 0);
    }
    for (SnowFlake& Flake : SnowFlakes) MoveSnowFlake(Flake);
  } while (!pc::KeyPressed() && F != kSnowFrames);

  if (pc::KeyPressed()) pc::ReadKey();
  ScreenWidth = 320;
  ScreenHeight = 200;
  SetSnowMode(0, ScreenWidth, ScreenHeight, 4, "Unable to go into Mode-X");
}
