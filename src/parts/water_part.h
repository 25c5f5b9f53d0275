// WaterPart: over a water picture the lines of WaterTextLines unfold one after another
// from a single column into sixteen slanted, bobbing letters, with their upside-down blue
// reflections moving the other way beneath them, and fold back before the next line.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

void WaterPart();

// 17 lines of exactly 16 characters (room for 21 each): a two-line heading announcing
// greetings, then names of groups and people. Upper-case letters, spaces, commas, hyphens
// and colons only.
constexpr int kWaterLineCount = 17;
constexpr int kWaterLineLength = 16;
constexpr int kWaterLineCapacity = 21;
extern const std::array<std::string_view, kWaterLineCount> WaterTextLines;

constexpr int16_t kWaterFramesPerLine = 144;

// The row of letter r (0..15) in a frame with wave angle w: 78..122.
int16_t WaterLetterRow(int16_t w, int16_t r);

// Which line is up and how far it has unfolded: line number L (from 1), fold counter c,
// fold step d and the letter spacing s used for drawing.
struct WaterLineState {
  uint8_t L = 1;
  int8_t c = 0;
  int8_t d = 1;
  int8_t s = 0;
};
// The fold after one frame: c moves by d, the spacing follows it while c is 1..18, d turns
// at 0 and 72, and the next line comes when c is back at 0.
void StepWaterLine(WaterLineState& State);
