// MixedLogoPart: starts the third module and for 75 frames swings the pixel columns of a
// logo on breathing sine and cosine paths over a dark picture whose four hidden layers
// flash up in purple one at a time. No closing transition.
#pragma once

#include <cstdint>

void MixedLogoPart();

// Where logo column x lands in the bitmap for the angles a1, a2 (1..360) and the scaled
// breathing value Z: row offset 16 + sin a1 div Z, column offset 20 + cos a2 div Z.
struct MixedLogoOffset {
  int16_t top;
  int16_t left;
};
MixedLogoOffset MixedLogoColumnOffset(int16_t a1, int16_t a2, int32_t Z);
// Z = z x 3,000 as the nearest integer, halves to even.
int32_t MixedLogoScale(double z);

// What the flash counter's new value does to colours 101..115.
enum class FlashAction { kNone, kLight, kDarken };
FlashAction MixedLogoFlashAction(uint8_t fc);
// A layer 1..4 drawn with the pseudo-random generator, again until it differs from
// previous (0: no layer yet, any is taken).
uint8_t ChooseFlashLayer(uint8_t previous);
