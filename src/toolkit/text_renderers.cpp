// DrawSmallText, DrawMediumText and DrawLargeText: map each text byte to a glyph of its
// font and plot the glyph's set pixels one by one through MxPutPixel on the draw page,
// with the clipping and colouring of each drawing mode. Nothing is drawn outside them.
#include <cstdint>
#include <string_view>

#include "modex/modex.h"
#include "toolkit/fonts.h"

namespace {

constexpr uint8_t kSkip = 0;  // "~": no glyph, the pen only moves
constexpr size_t kMaxTextLength = 255;

constexpr uint8_t kSmallBlank = 48;
constexpr uint8_t kMediumBlank = 44;
constexpr uint8_t kLargeBlank = 44;

constexpr int16_t kSmallAdvance = 8;
constexpr int16_t kMediumAdvance = 15;
constexpr int16_t kLargeAdvance = 20;
constexpr int16_t kSmallSkip = 7;
constexpr int16_t kMediumSkip = 7;
constexpr int16_t kLargeSkip = 10;

// Mode 1 of the small and medium fonts keeps to the rows above the parts' lower panel.
constexpr int kMode1LastRow = 143;
constexpr int kMode2LastRow = 199;
constexpr int kLargeLastColumn = 315;
constexpr uint8_t kBrighten = 21;

// Letters of either case, or -1.
int LetterIndex(uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') return ch - 'A';
  if (ch >= 'a' && ch <= 'z') return ch - 'a';
  return -1;
}

std::string_view Clamp(std::string_view text) {
  return text.size() > kMaxTextLength ? text.substr(0, kMaxTextLength) : text;
}

uint8_t Low(int value) {
  return static_cast<uint8_t>(value & 0xFF);
}
uint16_t Coord(int value) {
  return static_cast<uint16_t>(value & 0xFFFF);
}
int16_t Advance(int16_t pen, int16_t by) {
  return static_cast<int16_t>(static_cast<uint16_t>(pen) + static_cast<uint16_t>(by));
}

// Shared by the two shaded fonts: the same modes, clipping and pen steps.
template <int Width, int Height, size_t Size>
void DrawShadedText(const std::array<uint8_t, Size>& font, uint8_t (*glyph_for)(uint8_t),
                    int16_t advance, int16_t skip, std::string_view text, int16_t x, int16_t y,
                    uint16_t color, uint16_t mode) {
  for (char c : Clamp(text)) {
    const uint8_t glyph = glyph_for(static_cast<uint8_t>(c));
    if (glyph == kSkip) {
      x = Advance(x, skip);
      continue;
    }
    const uint8_t* cell = font.data() + (glyph - 1) * Width * Height;
    if (mode == 1 || mode == 2) {
      for (int r = 1; r <= Height; ++r) {
        const int row = y + r;
        const bool visible = mode == 1 ? (row >= 0 && row <= kMode1LastRow) : row <= kMode2LastRow;
        if (!visible) continue;
        for (int col = 1; col <= Width; ++col) {
          const uint8_t v = cell[(r - 1) * Width + (col - 1)];
          if (v == 0) continue;
          MxPutPixel(Coord(x + col), Coord(row), mode == 1 ? Low(v + color) : v);
        }
      }
    }
    x = Advance(x, advance);
  }
}

}  // namespace

uint8_t SmallGlyphFor(uint8_t Ch) {
  const int letter = LetterIndex(Ch);
  if (letter >= 0) return static_cast<uint8_t>(1 + letter);
  if (Ch >= '1' && Ch <= '9') return static_cast<uint8_t>(27 + (Ch - '1'));
  switch (Ch) {
    case '0':
      return 37;
    case '!':
      return 38;
    case ':':
      return 39;
    case '(':
      return 40;
    case ')':
      return 41;
    case '.':
    case ',':
      return 42;
    case '?':
      return 43;
    case '/':
      return 44;
    case '\\':
      return 45;
    case '&':
      return 46;
    case '^':
      return 47;
    case '~':
      return kSkip;
    default:
      return kSmallBlank;
  }
}

uint8_t MediumGlyphFor(uint8_t Ch) {
  const int letter = LetterIndex(Ch);
  if (letter >= 0) return static_cast<uint8_t>(1 + letter);
  if (Ch >= '1' && Ch <= '9') return static_cast<uint8_t>(34 + (Ch - '1'));
  switch (Ch) {
    case '0':
      return 43;
    case '.':
    case ',':
      return 27;
    case '?':
      return 28;
    case '!':
      return 29;
    case '(':
      return 30;
    case ')':
      return 31;
    case '`':
      return 32;
    case '~':
      return kSkip;
    default:
      return kMediumBlank;
  }
}

uint8_t LargeGlyphFor(uint8_t Ch) {
  const int letter = LetterIndex(Ch);
  if (letter >= 0) return static_cast<uint8_t>(1 + letter);
  if (Ch >= '1' && Ch <= '9') return static_cast<uint8_t>(33 + (Ch - '1'));
  switch (Ch) {
    case '0':
      return 42;
    case '-':
      return 27;
    case ':':
      return 28;
    case '.':
      return 29;
    case ',':
      return 30;
    case '!':
      return 31;
    case '?':
      return 32;
    case 177:
      return 43;  // the shaded block of code page 437
    case '~':
      return kSkip;
    default:
      return kLargeBlank;  // no caller sends other bytes; draw them as a space
  }
}

void DrawSmallText(std::string_view Text, int16_t X, int16_t Y, uint16_t Color, uint16_t Mode) {
  DrawShadedText<kSmallFontWidth, kSmallFontHeight>(SmallFont, SmallGlyphFor, kSmallAdvance,
                                                    kSmallSkip, Text, X, Y, Color, Mode);
}

void DrawMediumText(std::string_view Text, int16_t X, int16_t Y, uint16_t Color, uint16_t Mode) {
  DrawShadedText<kMediumFontWidth, kMediumFontHeight>(MediumFont, MediumGlyphFor, kMediumAdvance,
                                                      kMediumSkip, Text, X, Y, Color, Mode);
}

void DrawLargeText(std::string_view Text, int16_t X, int16_t Y, uint16_t Color, uint16_t Mode) {
  if (Mode != 2 && Mode != 4 && Mode != 8 && Mode != 9) return;
  for (char c : Clamp(Text)) {
    const uint8_t glyph = LargeGlyphFor(static_cast<uint8_t>(c));
    if (glyph == kSkip) {
      X = Advance(X, kLargeSkip);
      continue;
    }
    const uint8_t* cell = LargeFont.data() + (glyph - 1) * kLargeFontWidth * kLargeFontHeight;
    for (int r = 1; r <= kLargeFontHeight; ++r) {
      for (int col = 1; col <= kLargeFontWidth; ++col) {
        if (cell[(r - 1) * kLargeFontWidth + (col - 1)] == 0) continue;
        // The column test is made before any slant, on the glyph's upright position.
        const int px = X + col;
        if (px < 0 || px > kLargeLastColumn) continue;
        switch (Mode) {
          case 2:
            // Double height, each pixel brightened from whatever lies beneath it.
            for (int half = 0; half < 2; ++half) {
              const uint16_t tx = Coord(px);
              const uint16_t ty = Coord(Y + 2 * r + half);
              MxPutPixel(tx, ty, Low(MxGetPixel(tx, ty) + kBrighten));
            }
            break;
          case 4:
            MxPutPixel(Coord(px), Coord(Y + r), Low(Color));
            break;
          case 8:
            MxPutPixel(Coord(px - r), Coord(Y + r + 1), Low(Color + r));
            break;
          case 9:
            MxPutPixel(Coord(px + r - 28), Coord(Y + 20 - r), Low(Color + r));
            break;
        }
      }
    }
    X = Advance(X, kLargeAdvance);
  }
}
