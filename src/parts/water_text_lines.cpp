// WaterTextLines: the greetings the water part unfolds, two heading lines and fifteen
// lines of names, every one exactly 16 characters padded with spaces.
#include <string_view>

#include "parts/water_part.h"

namespace {

constexpr bool AllFullLength(const std::array<std::string_view, kWaterLineCount>& lines) {
  for (std::string_view line : lines) {
    if (line.size() != kWaterLineLength) return false;
  }
  return true;
}

}  // namespace

constexpr std::array<std::string_view, kWaterLineCount> WaterTextLines = {
    "  GREETINGS GO  ",  //  1
    "OUT TO FRIENDS: ",  //  2
    "   QUILLMOTH    ",  //  3
    "  VANTA GECKO   ",  //  4
    "  TIN LANTERN   ",  //  5
    "  GLASS OTTER   ",  //  6
    "  MOSS CIRCUIT  ",  //  7
    "  RUST FALCON   ",  //  8
    "  VELVET ANVIL  ",  //  9
    " SILENT KETTLE  ",  // 10
    "  COBALT WREN   ",  // 11
    "  PAPER COMET   ",  // 12
    " COPPER PIGEON  ",  // 13
    "  AMBER SLOTH   ",  // 14
    "  FROST BEACON  ",  // 15
    " ORCHID DYNAMO  ",  // 16
    "  HOLLOW PYLON  ",  // 17
};
static_assert(AllFullLength(WaterTextLines));
