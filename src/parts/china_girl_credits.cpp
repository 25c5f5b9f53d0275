// The credits ChinaGirlPart scrolls: 112 lines of 18 characters, padded with spaces and
// centred with "~". Only letters, digits, spaces, "&", "/", ":" and "~" are used.
#include <string_view>

#include "parts/china_girl_part.h"

namespace {

constexpr bool AllFullLength(const std::array<std::string_view, kCreditLineCount>& lines) {
  for (std::string_view line : lines) {
    if (line.size() != kCreditLineCapacity) return false;
  }
  return true;
}

}  // namespace

constexpr std::array<std::string_view, kCreditLineCount> CreditLines = {
    "~~~~   QUIRN      ",  //   1
    "~~~~ A DEMO BY    ",  //   2
    "    BRASS MOTH    ",  //   3
    "                  ",  //   4
    "~~~~PROGRAMMING   ",  //   5
    "~~~~ VOLTMOUSE    ",  //   6
    "~~~KESTREL DRIFT  ",  //   7
    "   MUSIC PLAYER   ",  //   8
    "~~~~ VOLTMOUSE    ",  //   9
    "     GRAPHICS     ",  //  10
    "    PALE HERON    ",  //  11
    "     OWLGLASS     ",  //  12
    "~~MIDNIGHT GRAVEL ",  //  13
    "~~~~ PIXEL ART    ",  //  14
    "    PALE HERON    ",  //  15
    "~~~~  INKWELL     ",  //  16
    "~~~~   MUSIC      ",  //  17
    "~~~~TUNDRA FUNK   ",  //  18
    "~~~CHROME OYSTER  ",  //  19
    "~~SAMPLES & SOUND ",  //  20
    "~~~CHROME OYSTER  ",  //  21
    "~~~TORUS & MATHS  ",  //  22
    "~~~KESTREL DRIFT  ",  //  23
    "~~~~   FONTS      ",  //  24
    "     OWLGLASS     ",  //  25
    "  MOSAIC & TILES  ",  //  26
    "~~~~ VOLTMOUSE    ",  //  27
    "   WATER & SNOW   ",  //  28
    "~~~KESTREL DRIFT  ",  //  29
    "~~~~WAVING FLAG   ",  //  30
    "~~MIDNIGHT GRAVEL ",  //  31
    "  DESIGN & IDEAS  ",  //  32
    "~~~~ ALL OF US    ",  //  33
    "~~~~   LOGOS      ",  //  34
    "     OWLGLASS     ",  //  35
    "~~~~  INKWELL     ",  //  36
    "~~~~  TESTING     ",  //  37
    "~~~~TUNDRA FUNK   ",  //  38
    "~~MIDNIGHT GRAVEL ",  //  39
    "~~~PICTURE STORE  ",  //  40
    "~~~~ VOLTMOUSE    ",  //  41
    "    ORGANISING    ",  //  42
    "~~~CHROME OYSTER  ",  //  43
    "    PALE HERON    ",  //  44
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
    "~~MIDNIGHT GRAVEL ",  //  55
    "     GRAPHICS     ",  //  56
    "~~~CHROME OYSTER  ",  //  57
    "~~MUSIC & SAMPLES ",  //  58
    "~~~~TUNDRA FUNK   ",  //  59
    "~~~~   MUSIC      ",  //  60
    "~~~~  INKWELL     ",  //  61
    "~~LOGOS & TESTING ",  //  62
    "~~~~SEVEN OF US   ",  //  63
    "                  ",  //  64
    "   THANKS GO TO   ",  //  65
    "~~~~SLATE RIVER   ",  //  66
    "~~~~OF TIDEWIRE   ",  //  67
    "~~FOR THE LOAN OF ",  //  68
    "   A SECOND GUS   ",  //  69
    "   NOVA PUDDING   ",  //  70
    "   OF KILNFROST   ",  //  71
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
    "~~BRASS MOTH 1994 ",  //  96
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
static_assert(AllFullLength(CreditLines));
