// LoadPicture: one picture of the store at the tail of the program's own file, its palette
// range to the DAC and/or the shadow palette, its pixels onto the Mode-X draw page.
#pragma once

#include <cstdint>
#include <string_view>

// Mode (the palette mode) says where entries First..Last go: 1 the DAC, 2 the DAC and the
// shadow palette, 3 the shadow palette; 0 and any other value neither. Pixels of colour
// Transparent are not drawn; every other pixel (c, r) goes to (OffsetX + c, OffsetY + r).
// Label is for the caller's reading only.
void LoadPicture(std::string_view Label, uint8_t Index, uint8_t OffsetX, uint8_t OffsetY,
                 uint8_t First, uint8_t Last, uint8_t Mode, uint8_t Transparent);
