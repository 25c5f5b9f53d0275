// The three bitmap fonts the parts write with, as constant glyph tables, and their
// renderers. Each table is row-major, one byte per pixel, glyph g (from 1) starting at
// (g - 1) x cell size; 0 is transparent.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// 48 glyphs of 8 x 6: 0, or the shade colours 240..247 (240 the body of the letters).
constexpr int kSmallFontWidth = 8;
constexpr int kSmallFontHeight = 6;
constexpr int kSmallFontGlyphs = 48;
// 44 glyphs of 13 x 11: 0, or the shade colours 240..244.
constexpr int kMediumFontWidth = 13;
constexpr int kMediumFontHeight = 11;
constexpr int kMediumFontGlyphs = 44;
// 44 glyphs of 18 x 14: a shape mask of 0 and 1 that the renderer colours.
constexpr int kLargeFontWidth = 18;
constexpr int kLargeFontHeight = 14;
constexpr int kLargeFontGlyphs = 44;

using SmallFontTable = std::array<uint8_t, kSmallFontGlyphs * kSmallFontWidth * kSmallFontHeight>;
using MediumFontTable =
    std::array<uint8_t, kMediumFontGlyphs * kMediumFontWidth * kMediumFontHeight>;
using LargeFontTable = std::array<uint8_t, kLargeFontGlyphs * kLargeFontWidth * kLargeFontHeight>;

extern const SmallFontTable SmallFont;
extern const MediumFontTable MediumFont;
extern const LargeFontTable LargeFont;

// Glyph number (1-based) that each renderer shows for a text byte; 0 for "~", which
// only moves the pen. Upper and lower case share a glyph.
uint8_t SmallGlyphFor(uint8_t Ch);
uint8_t MediumGlyphFor(uint8_t Ch);
uint8_t LargeGlyphFor(uint8_t Ch);

// Text is at most 255 bytes of code page 437 (longer text is cut there). The cell of
// each glyph starts one pixel right of and below the pen; the pen moves 8 / 15 / 20
// per glyph and 7 / 7 / 10 per "~". Draws on the draw page with MxPutPixel.
//
// Small and medium, Mode 1: colour v + Color, only rows 0..143. Mode 2: colour v, only
// rows up to 199. Other modes draw nothing but still move the pen.
void DrawSmallText(std::string_view Text, int16_t X, int16_t Y, uint16_t Color, uint16_t Mode);
void DrawMediumText(std::string_view Text, int16_t X, int16_t Y, uint16_t Color, uint16_t Mode);
// Large, only columns 0..315 (tested before any slant). Mode 2: double height, each
// pixel becomes its present colour + 21. Mode 4: flat Color. Mode 8: slanted left one
// pixel per row, Color + row. Mode 9: upside down, slanted the other way, 28 pixels to
// the left, Color + row. Other modes draw nothing.
void DrawLargeText(std::string_view Text, int16_t X, int16_t Y, uint16_t Color, uint16_t Mode);
