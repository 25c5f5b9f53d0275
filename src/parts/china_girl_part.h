// ChinaGirlPart: a portrait comes into focus from coarse squares, then the credits scroll
// up the black right-hand panel in small green glyphs, one line every twelve frames.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

void ChinaGirlPart();

// The credits: 112 lines of exactly 18 characters; lines 4, 45, 64, 76, 89, 93 and 97..112
// are blank, the blank tail scrolling the last text away. "~" is a 7-pixel space that
// centres the lines in the 149-pixel panel.
constexpr int kCreditLineCount = 112;
constexpr int kCreditLineCapacity = 18;
extern const std::array<std::string_view, kCreditLineCount> CreditLines;

// The credit colours written over DAC 240..250 after the mosaic: R, G, B per entry.
constexpr int kCreditColorFirst = 240;
constexpr int kCreditColorCount = 11;
constexpr std::array<std::array<uint8_t, 3>, kCreditColorCount> kCreditColors = {{
    {0, 52, 0},
    {0, 52, 52},
    {0, 37, 0},
    {0, 28, 0},
    {0, 63, 0},
    {0, 34, 0},
    {0, 27, 0},
    {0, 63, 50},
    {63, 0, 63},
    {63, 63, 63},
    {0, 0, 0},
}};
