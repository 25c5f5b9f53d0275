// The control characters that the console and the BIOS teletype act on instead of showing.
#pragma once

#include <cstdint>

namespace pc {

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

}  // namespace pc
