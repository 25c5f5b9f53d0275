// FadeRange and BlackPalette: the fade is a staircase of truncating integer divisions of
// the shadow colours, written register by register through MxSetColor, never synchronised
// to the retrace.
#include "toolkit/shadow_palette.h"

#include <algorithm>
#include <cstring>

#include "modex/modex.h"
#include "pc/services.h"

ToolkitState g_toolkit;

namespace {

constexpr int kFullLevel = 63;
constexpr int kScale = 6300;  // 63 x 100: divisor 100 writes the shadow colour itself

}  // namespace

void FadeRange(int16_t First, int16_t Last, int16_t Steps, int16_t Direction, int16_t Delay) {
  int Level = 1;
  if (Steps <= 0) return;
  const int Increment = kFullLevel / Steps;
  // A register outside 0..255 has no shadow entry; such colours are left out.
  const int FirstColor = std::max<int>(First, 0);
  const int LastColor = std::min<int>(Last, 255);
  const uint32_t WaitMs = Delay > 0 ? static_cast<uint32_t>(Delay) : 0;
  for (int Step = 1; Step <= Steps; ++Step) {
    Level += Increment;
    // Step counts dividing 63 carry the level to 64 on the last step; a fade-out there
    // has reached black, so it writes 0 instead of dividing by zero.
    int Divisor = 0;
    if (Direction >= 1) {
      Divisor = kScale / Level;
    } else if (Level < 64) {
      Divisor = kScale / (64 - Level);
    }
    for (int Color = FirstColor; Color <= LastColor; ++Color) {
      const uint8_t* Shade = ShadowPalette + 3 * Color;
      uint8_t R = 0;
      uint8_t G = 0;
      uint8_t B = 0;
      if (Divisor != 0) {
        R = static_cast<uint8_t>(Shade[0] * 100 / Divisor);
        G = static_cast<uint8_t>(Shade[1] * 100 / Divisor);
        B = static_cast<uint8_t>(Shade[2] * 100 / Divisor);
      }
      MxSetColor(static_cast<uint8_t>(Color), R, G, B);
    }
    pc::Delay(WaitMs);
  }
}

void BlackPalette() {
  for (int Color = 0; Color <= 255; ++Color) MxSetColor(static_cast<uint8_t>(Color), 0, 0, 0);
  std::memset(ShadowPalette, 0, 768);
}
