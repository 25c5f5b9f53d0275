// Text in an 8x8 font: each glyph row covers two byte columns when it starts on plane 0,
// otherwise three, and every column takes at most two masked stores, one for the set bits
// in the colour and one for the clear bits in the background.
#include "modex/modex.h"
#include "modex/mx_ports.h"
#include "modex/mx_state.h"
#include "pc/access.h"

using namespace mx;

namespace {

constexpr int kGlyphRows = 8;

const uint8_t* Glyph(uint8_t Ch) {
  return Ch < 128 ? g_mx.LowFont + Ch * kGlyphRows : g_mx.HighFont + (Ch - 128) * kGlyphRows;
}

template <bool kOpaque>
void DrawGlyph(uint8_t Ch, uint16_t X, uint16_t Y, uint8_t Color, uint8_t BackColor) {
  const uint8_t* glyph = Glyph(Ch);
  const uint8_t shift = X & 3;
  // The planes each column covers: planes s to 3, all four, then planes 0 to s - 1.
  const uint8_t covered[3] = {static_cast<uint8_t>((0x0F << shift) & 0x0F), 0x0F,
                              static_cast<uint8_t>((1 << shift) - 1)};
  const int column_count = shift == 0 ? 2 : 3;
  uint16_t address = MxPixelAddress(X, Y);
  for (int row = 0; row < kGlyphRows; ++row) {
    const uint8_t bits = glyph[row];
    // Twelve plane bits over three byte columns, leftmost pixel in plane s of the first.
    const uint16_t planes = static_cast<uint16_t>(
        (kMxNibbleReverse[bits >> 4] | kMxNibbleReverse[bits & 0x0F] << 4) << shift);
    for (int column = 0; column < column_count; ++column) {
      const uint16_t at = static_cast<uint16_t>(address + column);
      const uint8_t set = static_cast<uint8_t>((planes >> (4 * column)) & 0x0F);
      if (set != 0) {
        SetMapMask(set);
        pc::VideoWrite8(at, Color);
      }
      if (kOpaque) {
        const uint8_t clear = static_cast<uint8_t>(covered[column] & ~set);
        if (clear != 0) {
          SetMapMask(clear);
          pc::VideoWrite8(at, BackColor);
        }
      }
    }
    address = static_cast<uint16_t>(address + g_mx.BytesPerLine);
  }
}

}  // namespace

void MxDrawChar(uint8_t Ch, uint16_t X, uint16_t Y, uint8_t Color, uint8_t BackColor) {
  DrawGlyph<true>(Ch, X, Y, Color, BackColor);
}

void MxDrawCharTransparent(uint8_t Ch, uint16_t X, uint16_t Y, uint8_t Color) {
  DrawGlyph<false>(Ch, X, Y, Color, 0);
}

void MxDrawText(const uint8_t* Text, uint16_t Count, uint16_t X, uint16_t Y, uint8_t Color,
                uint8_t BackColor) {
  for (; Count > 0 && *Text != 0; --Count, ++Text) {
    MxDrawChar(*Text, X, Y, Color, BackColor);
    X = static_cast<uint16_t>(X + 8);
  }
}

void MxDrawTextTransparent(const uint8_t* Text, uint16_t Count, uint16_t X, uint16_t Y,
                           uint8_t Color) {
  for (; Count > 0 && *Text != 0; --Count, ++Text) {
    MxDrawCharTransparent(*Text, X, Y, Color);
    X = static_cast<uint16_t>(X + 8);
  }
}

void MxSetFont(const uint8_t* Glyphs, uint16_t Which) {
  if ((Which & 1) == 0) {
    g_mx.LowFont = Glyphs;
  } else {
    g_mx.HighFont = Glyphs;
  }
}
