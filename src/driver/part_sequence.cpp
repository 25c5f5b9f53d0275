// The part table: each part is a procedure without arguments, called once, in this order.
#include "driver/part_sequence.h"

#include <array>

#include "parts/big_logo_part.h"
#include "parts/china_girl_part.h"
#include "parts/dot_part.h"
#include "parts/four_picture.h"
#include "parts/girls_part.h"
#include "parts/green_logo.h"
#include "parts/group_greetings_part.h"
#include "parts/mixed_logo_part.h"
#include "parts/opening_title.h"
#include "parts/rage_part.h"
#include "parts/snow_part.h"
#include "parts/text_scroller_part.h"
#include "parts/water_part.h"
#include "parts/worm_part.h"

namespace {

// Holds the show's running order as a constant table and hands it out as a read-only view. The
// driver walks the entries from front to back and calls each run pointer, so an entry's place in
// the array decides when it plays; its number and name only go into the start and end reports.
constexpr std::array kParts{
    PartEntry{1, "OpeningTitlePart", &OpeningTitlePart},
    PartEntry{2, "DotPart", &DotPart},
    PartEntry{3, "GreenLogoPart", &GreenLogoPart},
    PartEntry{4, "FourPicturePart", &FourPicturePart},
    PartEntry{5, "WormPart", &WormPart},
    PartEntry{6, "MixedLogoPart", &MixedLogoPart},
    PartEntry{7, "TextScrollerPart", &TextScrollerPart},
    PartEntry{8, "RagePart", &RagePart},
    PartEntry{9, "ChinaGirlPart", &ChinaGirlPart},
    PartEntry{10, "BigLogoPart", &BigLogoPart},
    PartEntry{11, "GroupGreetingsPart", &GroupGreetingsPart},
    PartEntry{12, "GirlsPart", &GirlsPart},
    PartEntry{13, "WaterPart", &WaterPart},
    PartEntry{14, "SnowPart", &SnowPart},
};

}  // namespace

std::span<const PartEntry> PartSequence() {
  // The span points into kParts, which lives as long as the program.
  return kParts;
}
