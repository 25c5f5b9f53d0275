// The greetings WormPart throws up: 27 records of 16 characters, padded with spaces.
// Only letters, spaces, "(", ")", "," and "~" (an empty cell) are used.
#include <string_view>

#include "parts/worm_part.h"

namespace {

constexpr bool AllFullLength(const std::array<std::string_view, kWormGreetingCount>& lines) {
  for (std::string_view line : lines) {
    // WormPart cuts out characters 1 to 16 of each line one by one, so a line must fill all
    // sixteen cells; record 23 does with 3 + 10 + 3.
    if (line.size() != kWormGreetingCapacity) return false;
  }
  return true;
}

}  // namespace

// WormPart reads index L - 1 for L = 2 to 27. A blank record still takes its full 70 frames
// (phases 0 to 138 in steps of 2), so record 11 is a pause between names.
constexpr std::array<std::string_view, kWormGreetingCount> WormGreetings = {
    "                ",  //  1, never shown
    "   GREETINGS    ",  //  2
    "   GO OUT TO    ",  //  3
    "  OUR FRIENDS   ",  //  4
    " (IN NO ORDER)  ",  //  5
    "   QUILLMOTH    ",  //  6
    "  VANTA GECKO   ",  //  7
    "  TIN LANTERN   ",  //  8
    "  GLASS OTTER   ",  //  9
    "  MOSS CIRCUIT  ",  // 10
    "                ",  // 11
    "  RUST FALCON   ",  // 12
    "  VELVET ANVIL  ",  // 13
    " SILENT KETTLE  ",  // 14
    "  COBALT WREN   ",  // 15
    "  PAPER COMET   ",  // 16
    " COPPER PIGEON  ",  // 17
    "  AMBER SLOTH   ",  // 18
    "  FROST BEACON  ",  // 19
    " ORCHID DYNAMO  ",  // 20
    "  HOLLOW PYLON  ",  // 21
    "  AND EVERYONE  ",  // 22
    "   WE FORGOT,   ",  // 23
    " SORRY (AGAIN)  ",  // 24
    "  SEE YOU ALL   ",  // 25
    "AT THE NEXT ONE ",  // 26
    "                ",  // 27
};
// A forgotten record would be an empty view and fail here.
static_assert(AllFullLength(WormGreetings));
