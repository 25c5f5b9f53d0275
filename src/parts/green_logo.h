// GreenLogoPart: a wipe to black, the second module, a wipe in of the logo, then a
// double-buffered loop: under the logo a sine border divides two reds and the credits
// scroll up behind the logo's lower edge; it melts away to black.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

void GreenLogoPart();

// The credits: 26 records of exactly 21 characters, lines 1..4 and 20..26 blank.
constexpr int kCreditsCount = 26;
constexpr int kCreditsCapacity = 21;
extern const std::array<std::string_view, kCreditsCount> Credits;

// Line m (1-based) of the credits; a line beyond the table is blank.
std::string_view CreditsLine(int m);

// The wave factor 25 times 3,000 held in a 16-bit word: 75,000 wraps to 9,464.
constexpr uint16_t kWaveDivisor = static_cast<uint16_t>(25 * 3000);

// The column where the dark red ends in the row whose wave angle is phase + y (0..719).
int16_t WaveBorderX(int16_t phase_plus_y);
