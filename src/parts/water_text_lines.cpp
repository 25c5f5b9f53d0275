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
    "  GLIMMERWORKS  ",  //  3
    " BRASS LANTERNS ",  //  4
    " QUILLFOX CREW  ",  //  5
    "   TALLOW BAY   ",  //  6
    " VELVET GRAPNEL ",  //  7
    " MOSSBYTE, INC  ",  //  8
    " THE KELPSMITHS ",  //  9
    "AMBER SWITCHERS ",  // 10
    " NIMBLE ZIRCON  ",  // 11
    "DOCKHAND - FIZZ ",  // 12
    "MOTHWING ORCHID ",  // 13
    " COPPER PIGEONS ",  // 14
    " SLOWGLASS TEAM ",  // 15
    "QUINCE - PIKELET",  // 16
    " AND ALL OF YOU ",  // 17
};
static_assert(AllFullLength(WaterTextLines));
