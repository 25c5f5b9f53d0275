// The labelled test pictures of `quirn-store make-test`: for each record a border, a
// grid, bars of all 256 colours and the record's index and label written large, over a
// palette of 256 distinct colours that is different for every record.
#pragma once

#include <vector>

#include "driver/picture_store.h"

namespace store {

// Entries 0..15 a grey ramp from black to white; entries 16..255 a hue circle of 240
// distinct saturated colours, started 10 hues further on for every record.
void MakeTestPalette(int index, driver::PictureRecord& record);
void MakeTestPicture(int index, driver::PictureRecord& record);
// All 24 records.
std::vector<driver::PictureRecord> MakeTestStore();

}  // namespace store
