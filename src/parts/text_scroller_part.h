// TextScrollerPart: the lines of ParticleTextLines one after another near the middle of
// the screen, each assembling out of rising single-pixel particles over the previous line
// as it fades from white to dark grey; it ends in a melt to black.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

void TextScrollerPart();

// 52 entries with room for 20 characters, each holding exactly 16: entries 1 and 2 are
// never shown, 3 only fades, 4..52 assemble; 52 is blank. "~" is a half-width space that
// centres the text.
constexpr int kParticleTextLineCount = 52;
constexpr int kParticleTextCapacity = 20;
constexpr int kParticleTextLength = 16;
extern const std::array<std::string_view, kParticleTextLineCount> ParticleTextLines;

// One lit pixel of the line being assembled, rows counted in the scanned band.
struct TextParticle {
  uint16_t TargetX;
  uint8_t TargetRow;
  float CurrentX;
  uint8_t CurrentRow;
  float XStep;  // added to CurrentX once per frame while the particle moves
};
constexpr int kTextParticleCapacity = 5400;

// A particle for the glyph pixel (x, y) of the band starting at (start_x, start_row), on
// a straight path that reaches x after start_row - y steps.
TextParticle MakeTextParticle(uint16_t x, uint8_t y, uint16_t start_x, uint8_t start_row);
// One frame: a step up and along the path unless the particle has arrived.
void MoveTextParticle(TextParticle& particle);
// The column the particle is drawn in: its x to the nearest integer, halves to even.
uint16_t TextParticleColumn(const TextParticle& particle);

// The grey level of the fading line in frame l (0..49) of a cycle: 63 - l, at least 1
// (otherwise 0).
uint8_t FadingLineLevel(int l);
// The last row restored in frame l: 200 - l, never beyond row 199.
uint16_t RestoredBottomRow(int l);
