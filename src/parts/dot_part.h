// DotPart: two captions fade in and out, then 648 green dots in 18 rings of 36 rotate and
// bounce between a flat disc and a tall egg over a background picture, double-buffered,
// each dot erased by restoring the background pixel it covered.
#pragma once

#include <cstdint>

#include "parts/parts_state.h"

void DotPart();

constexpr int kDotFrames = 500;

// Where one dot lands on the screen, and the colour it is drawn in.
struct DotPlace {
  int16_t X = 0;
  int16_t Y = 0;
  uint8_t Color = 0;
};

// The bounce height 0..300 of a bounce angle 0..179.
int16_t DotBounceHeight(int16_t bounce);
// Dot r (1..36) of ring q (1..18) at the given rotation (0..359) and bounce height.
DotPlace DotPosition(int q, int r, int16_t rotation, int16_t h);
