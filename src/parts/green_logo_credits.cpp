// The credits GreenLogoPart scrolls: 26 records of 21 characters, padded with spaces.
// Only letters, digits, spaces, "." (dotted fillers), "/" and "?" are used.
#include "parts/green_logo.h"

namespace {

constexpr bool AllFullLength(const std::array<std::string_view, kCreditsCount>& lines) {
  for (std::string_view line : lines) {
    // An entry missing from the end would be an empty view of size 0, so it fails here just like a
    // line one space short.
    if (line.size() != kCreditsCapacity) return false;
  }
  return true;
}

}  // namespace

constexpr std::array<std::string_view, kCreditsCount> Credits = {
    "                     ",  //  1
    "                     ",  //  2
    "                     ",  //  3
    "                     ",  //  4
    " QUIRN BY LUMENFOLD  ",  //  5
    "                     ",  //  6
    "CODE........VOLTMOUSE",  //  7
    "3D CODE.KESTREL DRIFT",  //  8
    "GRAPHICS...PALE HERON",  //  9
    "GRAPHICS.....OWLGLASS",  // 10
    "FONTS/LOGOS..OWLGLASS",  // 11
    "MUSIC.....TUNDRA FUNK",  // 12
    "MUSIC...CHROME OYSTER",  // 13
    "SAMPLES.CHROME OYSTER",  // 14
    "GUS PLAYER..VOLTMOUSE",  // 15
    "                     ",  // 16
    "SIX OF US. WHO ELSE? ",  // 17
    "   NOBODY ELSE...    ",  // 18
    "   ENJOY THE SHOW    ",  // 19
    "                     ",  // 20
    "                     ",  // 21
    "                     ",  // 22
    "                     ",  // 23
    "                     ",  // 24
    "                     ",  // 25
    "                     ",  // 26
};
static_assert(AllFullLength(Credits), "every credits line is 21 characters");

std::string_view CreditsLine(int m) {
  static constexpr std::string_view kBlank = "                     ";
  if (m < 1 || m > kCreditsCount) return kBlank;
  return Credits[m - 1];
}
