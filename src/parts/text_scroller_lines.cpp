// The text TextScrollerPart assembles: a short message to the viewer, sixteen characters
// per entry, centred with leading "~" (half-width spaces).
#include <string_view>

#include "parts/text_scroller_part.h"

namespace {

// Evaluated at compile time by the static_assert under the table, so a line of the wrong length
// stops the build.
constexpr bool AllFit(const std::array<std::string_view, kParticleTextLineCount>& lines) {
  for (std::string_view line : lines) {
    // The length has to match exactly, padding included: entry 1 passes with eleven "~" and five
    // letters. The capacity test decides only if kParticleTextLength is ever raised above 20.
    if (line.size() != kParticleTextLength || line.size() > kParticleTextCapacity) return false;
  }
  return true;
}

}  // namespace

constexpr std::array<std::string_view, kParticleTextLineCount> ParticleTextLines = {
    "~~~~~~~~~~~QUIRN",  //  1, never shown
    "~~~~~~~~PRESENTS",  //  2, never shown
    "~~~~HELLO THERE!",  //  3, fades in the first cycle only
    "~LUMENFOLD HERE,",  //  4
    "~SPEAKING TO YOU",  //  5
    "~~~~~~..........",  //  6
    "~WE HOPE YOU ARE",  //  7
    "~~~~ENJOYING THE",  //  8
    "~~~~SHOW SO FAR.",  //  9
    "~~~GRAB A DRINK,",  // 10
    "~~~~SIT BACK AND",  // 11
    "~~~~~~READ ON...",  // 12
    "~~~~~~..........",  // 13
    "~~~~~~~~~CODE BY",  // 14
    "~~~VOLTMOUSE AND",  // 15
    "~~~KESTREL DRIFT",  // 16
    "~~~~~GRAPHICS BY",  // 17
    "~~PALE HERON AND",  // 18
    "~~~~~~~~OWLGLASS",  // 19
    "~~~~~~~~MUSIC BY",  // 20
    "~TUNDRA FUNK AND",  // 21
    "~~~CHROME OYSTER",  // 22
    "~~SIX OF US MAKE",  // 23
    "~~~UP LUMENFOLD.",  // 24
    "~WE MADE THIS IN",  // 25
    "~~~~~12 WEEKS OF",  // 26
    "~~~~LATE NIGHTS,",  // 27
    "~~COLD PIZZA AND",  // 28
    "~~~~FAR TOO MUCH",  // 29
    "~~~~~~~~~COFFEE.",  // 30
    "~~~~ALL OF IT IN",  // 31
    "~~~~~~~~~MODE X!",  // 32
    "~~~~~~..........",  // 33
    "~~SPECIAL THANKS",  // 34
    "~~TO NIGHTJAR OF",  // 35
    "~COBALT WREN FOR",  // 36
    "~THE LOANED GUS!",  // 37
    "~~~~~~..........",  // 38
    "~~IF YOU WANT TO",  // 39
    "~~~SWAP DISKS OR",  // 40
    "~~~JOIN US, LOOK",  // 41
    "~~~FOR US AT THE",  // 42
    "~~~~~NEXT PARTY.",  // 43
    "~~KEEP THE SCENE",  // 44
    "~~~~~~~ALIVE AND",  // 45
    "~~~~~~NEVER STOP",  // 46
    "~~~~~~~~~CODING!",  // 47
    "~~~- VOLTMOUSE -",  // 48
    "~~~~~~..........",  // 49
    "~~~~~NOW ON WITH",  // 50
    "~~~~~THE SHOW...",  // 51
    "                ",  // 52
};
// Also catches a missing entry, which would be an empty view of size 0.
static_assert(AllFit(ParticleTextLines));
