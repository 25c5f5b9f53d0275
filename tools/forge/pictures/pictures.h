// The records of the store painted by the pictures unit: captions, ornamental strips,
// hidden layers, the four logos and the title words, and the flag's background. Each
// keeps the colour rules of the part that loads it (forge/constraints.h).
#pragma once

#include "driver/picture_store.h"

namespace forge::pictures {

// The production and the group that made it.
inline constexpr const char* kProduction = "QUIRN";
inline constexpr const char* kGroup = "LUMENFOLD";

void PaintCaptions(driver::PictureRecord& record);        // 0
void PaintStrips(driver::PictureRecord& record);          // 6
void PaintHiddenLayers(driver::PictureRecord& record);    // 7
void PaintSwingingLogo(driver::PictureRecord& record);    // 8
void PaintSmallLogo(driver::PictureRecord& record);       // 13
void PaintTitleWords(driver::PictureRecord& record);      // 14
void PaintGreenLogo(driver::PictureRecord& record);       // 15
void PaintBigLogo(driver::PictureRecord& record);         // 16
void PaintFlagBackground(driver::PictureRecord& record);  // 18

}  // namespace forge::pictures
