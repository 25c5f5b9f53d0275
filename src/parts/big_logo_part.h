// BigLogoPart: a logo strip dissolves in at the top of a black screen, then its 45 rows
// are stretched down the screen by a rolling sine profile, so the logo turns on a drum.
#pragma once

#include <array>
#include <cstdint>

#include "parts/parts_state.h"

void BigLogoPart();

// Repeat counts of the 45 logo rows, indexed 1..45 (entry 0 unused); filled by the part.
inline std::array<int16_t, kLogoRows + 1>& LogoRowHeights = g_parts.LogoRowHeights;

// Entry p (1..45) of LogoRowHeights: sin(4p degrees) x 1,000,000 div 150,000, plus 0.5,
// to the nearest whole number with halves to even, which leaves 0, 2, 4 or 6.
int16_t LogoRowHeight(int p);
void FillLogoRowHeights();

// The profile phase after Phase: one entry further, 45 starting again at 1.
int32_t NextLogoPhase(int32_t Phase);
