// The shadow palette and the fades derived from it: the in-memory copy of the 256 colours
// the demo wants to reach, FadeRange (black <-> shadow colours over a range of DAC
// registers) and BlackPalette.
#pragma once

#include <cstdint>

// The toolkit's variables, in one struct so a program run puts them back at once.
struct ToolkitState {
  uint8_t* ShadowPalette = nullptr;
};
extern ToolkitState g_toolkit;

// 256 entries of R, G, B (6-bit DAC components), 768 bytes. The driver takes it from the
// heap at start-up, after the mode set; nullptr until then.
inline uint8_t*& ShadowPalette = g_toolkit.ShadowPalette;

// Fades DAC registers First..Last in Steps steps: Direction >= 1 from black towards the
// shadow colours, Direction <= 0 from them towards black, waiting Delay ms after every
// step. The shadow palette itself is never changed. Steps <= 0 returns at once.
void FadeRange(int16_t First, int16_t Last, int16_t Steps, int16_t Direction, int16_t Delay);

// Every DAC register and every shadow entry to black.
void BlackPalette();
