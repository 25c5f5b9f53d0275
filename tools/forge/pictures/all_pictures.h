// The whole set of records as the forge makes them: all 24 painted (the scenes unit's and
// the pictures unit's), and the file name each record's preview carries.
#pragma once

#include <string>
#include <vector>

#include "driver/picture_store.h"

namespace forge {

// All 24 records, deterministically: the same bytes on every run and machine.
std::vector<driver::PictureRecord> PaintAllPictures();
// "08-logo5-2.png": the record's index and its label in lower case without extension.
std::string PictureFileName(int index);

}  // namespace forge
