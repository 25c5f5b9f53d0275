// The text TextScrollerPart assembles: a short message to the viewer, sixteen characters
// per entry, centred with leading "~" (half-width spaces).
#include <string_view>

#include "parts/text_scroller_part.h"

namespace {

constexpr bool AllFit(const std::array<std::string_view, kParticleTextLineCount>& lines) {
  for (std::string_view line : lines) {
    if (line.size() != kParticleTextLength || line.size() > kParticleTextCapacity) return false;
  }
  return true;
}

}  // namespace

constexpr std::array<std::string_view, kParticleTextLineCount> ParticleTextLines = {
    "~~~~~~~~~~~QUIRN",  //  1, never shown
    "~~~~~~~~PRESENTS",  //  2, never shown
    "~~~~HELLO THERE!",  //  3, fades in the first cycle only
    "~~~THIS IS QUIRN",  //  4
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
    "~~~~~~~~~KESTREL",  // 15
    "~~~~~~AND MARROW",  // 16
    "~~~~~GRAPHICS BY",  // 17
    "~~~~~~LINDENBLUE",  // 18
    "~~AND SOOTHSAYER",  // 19
    "~~~~~~~~MUSIC BY",  // 20
    "~~~~HUMMINGFROST",  // 21
    "~~~~~~~~FONTS BY",  // 22
    "~~~~~~PEBBLEDASH",  // 23
    "~~~ALL OF US ARE",  // 24
    "~~~~~~~~~PART OF",  // 25
    "~~THE QUIRN CREW",  // 26
    "~WE MADE THIS IN",  // 27
    "~~~~~12 WEEKS OF",  // 28
    "~~~~LATE NIGHTS,",  // 29
    "~~COLD PIZZA AND",  // 30
    "~~~~FAR TOO MUCH",  // 31
    "~~~~~~~~~COFFEE.",  // 32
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
    "~~~~~- KESTREL -",  // 48
    "~~~~~~..........",  // 49
    "~~~~~NOW ON WITH",  // 50
    "~~~~~THE SHOW...",  // 51
    "                ",  // 52
};
static_assert(AllFit(ParticleTextLines));
