// The parts' state that outlives a call of a part: the logo's row heights, the snow's flakes
// and the dot records, in one struct so a program run puts them back at once. Each part's
// header names its piece as the demo's code does (LogoRowHeights, SnowFlakes).
#pragma once

#include <array>
#include <cstdint>

constexpr int kLogoRows = 45;

// A flake's place on the single page; y = 400 (below the last row) parks it.
struct SnowFlake {
  uint16_t x = 0;
  uint16_t y = 0;
};
constexpr int kSnowFlakes = 500;

constexpr int kDotRings = 18;
constexpr int kDotsPerRing = 36;

// One dot: where it was drawn in each buffer and the background colour it covered there.
struct DotRecord {
  int16_t X[2] = {0, 0};
  int16_t Y[2] = {0, 0};
  int16_t Saved[2] = {0, 0};
};

struct PartsState {
  // Repeat counts of the 45 logo rows, indexed 1..45 (entry 0 unused).
  std::array<int16_t, kLogoRows + 1> LogoRowHeights{};
  // Flakes 1..500 (element k - 1 is flake k).
  std::array<SnowFlake, kSnowFlakes> SnowFlakes{};
  DotRecord Dots[kDotRings][kDotsPerRing]{};
};
extern PartsState g_parts;

// The parts' state as the program file holds it (all zero), for a fresh program run.
void ResetPartsState();
