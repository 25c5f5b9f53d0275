// SnowPart: the last part. In a 320x400 single-page mode white flakes fall over two
// pictures, drift, slide off ledges and pile up; after 3,200 releases a black line wipes
// the screen downwards; then the standard 320x200 four-page mode comes back.
#pragma once

#include <array>
#include <cstdint>

#include "parts/parts_state.h"

void SnowPart();

constexpr int16_t kSnowSpawnFrames = 3'200;
constexpr int16_t kSnowFrames = 3'600;
constexpr uint16_t kSnowParkedRow = 400;
constexpr uint8_t kSnowColor = 254;
constexpr uint8_t kSnowWallColor = 255;

// Flakes 1..500 (element k - 1 is flake k).
inline std::array<SnowFlake, kSnowFlakes>& SnowFlakes = g_parts.SnowFlakes;

// Erases the flake, moves it one step (drift, fall or slide, deciding by the page's pixels
// and pc::Random) and draws it again; parked flakes are left alone.
void MoveSnowFlake(SnowFlake& Flake);

// A newly released flake: row 0 of a random column 2..317 (one pc::Random call).
SnowFlake ReleasedSnowFlake();

// MxSetMode, and the program's end through FatalError(Message) if the mode is refused.
void SetSnowMode(uint16_t Mode, uint16_t Width, uint16_t Height, uint16_t Pages,
                 const char* Message);
