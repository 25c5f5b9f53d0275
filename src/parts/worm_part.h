// WormPart: lines of greetings fly up from the bottom centre in an arc, spreading into a
// readable line, over a brown picture that comes alive by palette rotation; it ends in a
// melt to black.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

void WormPart();

// The greetings: 27 records of exactly 16 characters, records 1, 11 and 27 blank; records
// 2..27 are thrown up one after another. "~" leaves its character cell empty.
constexpr int kWormGreetingCount = 27;
constexpr int kWormGreetingCapacity = 16;
extern const std::array<std::string_view, kWormGreetingCount> WormGreetings;

// The text row of phase p (0, 2, .. 138): 181 at p = 0, 0 at p = 90, 60 at p = 138.
int16_t WormTextRow(int16_t p);
// The pen column of character c (1..16) of the line at phase p: all at 140 for p = 0,
// spread from 2 to 297 at p = 138.
int16_t WormCharX(int16_t c, int16_t p);
