// The credits ChinaGirlPart scrolls: 112 lines of 18 characters, padded with spaces and
// centred with "~". Only letters, digits, spaces, "&", "/", ":" and "~" are used.
#include <string_view>

#include "parts/china_girl_part.h"

namespace {

// The array's length is part of the parameter type, so the count of 112 is fixed by the compiler
// and only the widths need checking. Being constexpr, the function can run inside the
// static_assert below the table, where a bad line stops the build instead of turning up misplaced
// on screen.
constexpr bool AllFullLength(const std::array<std::string_view, kCreditLineCount>& lines) {
  for (std::string_view line : lines) {
    // size() counts the characters before the terminating zero, so a line that lost one trailing
    // space counts 17 and fails. An entry left out fails too, because the array fills its unset
    // tail with empty views of size 0; an entry too many is already rejected by the array's own
    // length.
    if (line.size() != kCreditLineCapacity) return false;
  }
  return true;
}

}  // namespace

constexpr std::array<std::string_view, kCreditLineCount> CreditLines = {
    "~~~~   QUIRN      ",  //   1
    "~~~~ A DEMO BY    ",  //   2
    "~~~~ LUMENFOLD    ",  //   3
    "                  ",  //   4
    "~~~~PROGRAMMING   ",  //   5
    "~~~~ VOLTMOUSE    ",  //   6
    "~~~KESTREL DRIFT  ",  //   7
    "    GUS PLAYER    ",  //   8
    "~~~~ VOLTMOUSE    ",  //   9
    "     GRAPHICS     ",  //  10
    "    PALE HERON    ",  //  11
    "     OWLGLASS     ",  //  12
    "~~~~ PIXEL ART    ",  //  13
    "    PALE HERON    ",  //  14
    "~~~~   MUSIC      ",  //  15
    "~~~~TUNDRA FUNK   ",  //  16
    "~~~CHROME OYSTER  ",  //  17
    "~~SAMPLES & SOUND ",  //  18
    "~~~CHROME OYSTER  ",  //  19
    "~~~TORUS & MATHS  ",  //  20
    "~~~KESTREL DRIFT  ",  //  21
    "~~~~   FONTS      ",  //  22
    "     OWLGLASS     ",  //  23
    "~~~~   LOGOS      ",  //  24
    "     OWLGLASS     ",  //  25
    "  MOSAIC & TILES  ",  //  26
    "~~~~ VOLTMOUSE    ",  //  27
    "   WATER & SNOW   ",  //  28
    "~~~KESTREL DRIFT  ",  //  29
    "~~~~WAVING FLAG   ",  //  30
    "~~~KESTREL DRIFT  ",  //  31
    "~~~PICTURE STORE  ",  //  32
    "~~~~ VOLTMOUSE    ",  //  33
    "  DESIGN & IDEAS  ",  //  34
    "~~~~ ALL OF US    ",  //  35
    "~~~~  TESTING     ",  //  36
    "~~~~TUNDRA FUNK   ",  //  37
    "    PALE HERON    ",  //  38
    "    ORGANISING    ",  //  39
    "~~~CHROME OYSTER  ",  //  40
    "    GUS DRIVER    ",  //  41
    "~~~~ VOLTMOUSE    ",  //  42
    "     TRACKING     ",  //  43
    "~~~~TUNDRA FUNK   ",  //  44
    "                  ",  //  45
    "     MEMBERS:     ",  //  46
    "~~~~ VOLTMOUSE    ",  //  47
    "    CODE & GUS    ",  //  48
    "~~~KESTREL DRIFT  ",  //  49
    "~~~~ CODE & 3D    ",  //  50
    "    PALE HERON    ",  //  51
    "     GRAPHICS     ",  //  52
    "     OWLGLASS     ",  //  53
    " GRAPHICS & FONTS ",  //  54
    "~~~~TUNDRA FUNK   ",  //  55
    "~~~~   MUSIC      ",  //  56
    "~~~CHROME OYSTER  ",  //  57
    "~~MUSIC & SAMPLES ",  //  58
    "~~~~ SIX OF US    ",  //  59
    "   IN ONE GROUP   ",  //  60
    "    SINCE 1992    ",  //  61
    "~~~~ AND STILL    ",  //  62
    "     COUNTING     ",  //  63
    "                  ",  //  64
    "   THANKS GO TO   ",  //  65
    "     NIGHTJAR     ",  //  66
    "  OF COBALT WREN  ",  //  67
    "~~FOR THE LOAN OF ",  //  68
    "   A SECOND GUS   ",  //  69
    "   DUSTBIN LARK   ",  //  70
    "  OF TIN LANTERN  ",  //  71
    "~~~~FOR TEA AND   ",  //  72
    "~~LATE NIGHT HELP ",  //  73
    "   OUR FAMILIES   ",  //  74
    "FOR THEIR PATIENCE",  //  75
    "                  ",  //  76
    "~~~~  MADE ON     ",  //  77
    "  TWO 486 DX2/66  ",  //  78
    "~~~ONE 386 SX/25  ",  //  79
    "   AND A GRAVIS   ",  //  80
    "    ULTRASOUND    ",  //  81
    "   IN 71 NIGHTS   ",  //  82
    "~~~WITH 212 MUGS  ",  //  83
    "~~~~ OF COFFEE    ",  //  84
    "~~~~  AND ONE     ",  //  85
    "~~BROKEN KEYBOARD ",  //  86
    "~~~ALL IN MODE X  ",  //  87
    "~~320 X 200 X 256 ",  //  88
    "                  ",  //  89
    "    CONTACT US    ",  //  90
    "   AT THE PARTY   ",  //  91
    "  NEAR THE STAGE  ",  //  92
    "                  ",  //  93
    "~~~~  SEE YOU     ",  //  94
    "~~~~ NEXT YEAR    ",  //  95
    "  LUMENFOLD 1994  ",  //  96
    "                  ",  //  97
    "                  ",  //  98
    "                  ",  //  99
    "                  ",  // 100
    "                  ",  // 101
    "                  ",  // 102
    "                  ",  // 103
    "                  ",  // 104
    "                  ",  // 105
    "                  ",  // 106
    "                  ",  // 107
    "                  ",  // 108
    "                  ",  // 109
    "                  ",  // 110
    "                  ",  // 111
    "                  ",  // 112
};
// The table has to be constexpr here, not merely const as the header declares it, for its contents
// to be readable at compile time.
static_assert(AllFullLength(CreditLines));
