// GroupGreetingsPart: a greeting line scrolls right to left over a background picture in
// double-height glass glyphs riding a travelling sine wave, behind two strips of a second
// picture laid over it every frame.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

void GroupGreetingsPart();

// The running text: six strings of room for 120 characters each, read one after the
// other; their lengths are 24, 22, 45, 44, 27 and 15, string 6 being fifteen spaces.
constexpr int kGreetingStringCount = 6;
constexpr int kGreetingStringCapacity = 120;
extern const std::array<std::string_view, kGreetingStringCount> GreetingScrollText;

// Where the scroll stands: string L (1..6), the working text (string L followed by
// string L + 1), the position pos (1-based) of its first visible character and the
// sub-character offset xo.
struct GreetingScroll {
  int16_t L = 1;
  int16_t pos = 1;
  int16_t xo = 20;
  std::array<char, 256> text{};
  uint8_t length = 0;
};

// The state the part starts with: string 1 followed by string 2, pos 1, xo 20.
GreetingScroll StartGreetingScroll();
// One frame's step: 4 pixels left, a character on every fifth frame, the next string when
// the window has passed the end of string L.
void AdvanceGreetingScroll(GreetingScroll& Scroll);
// The character pos + Slot of the working text, or 0 when that lies beyond its end.
char GreetingCharacter(const GreetingScroll& Scroll, int Slot);

// The top of glyph slot Slot (0..15) on the wave at angle W: 60 + sin(5 Slot + W) x
// 1,000,000 div 18,928, truncating; 8..112.
int16_t GreetingGlyphY(int Slot, int16_t W);
