// The painted and ray-traced records of the store: each function paints one record
// (pixels and palette) within the colour rules of the part that loads it.
#pragma once

#include "driver/picture_store.h"

namespace forge {

void PaintSwingFrames(driver::PictureRecord (&frames)[4]);     // records 1-4
void PaintGlassBackground(driver::PictureRecord& record);      // record 5
void PaintDotSphereBackground(driver::PictureRecord& record);  // record 9
void PaintTorusTile(driver::PictureRecord& record);            // record 10
void PaintSpaceScene(driver::PictureRecord& record);           // record 11
void PaintPortrait(driver::PictureRecord& record);             // record 12
void PaintRampPicture(driver::PictureRecord& record);          // record 17
void PaintChristmasLower(driver::PictureRecord& record);       // record 19
void PaintChristmasUpper(driver::PictureRecord& record);       // record 20
void PaintWater(driver::PictureRecord& record);                // record 21
void PaintExtraOne(driver::PictureRecord& record);             // record 22
void PaintExtraTwo(driver::PictureRecord& record);             // record 23

}  // namespace forge
