// What the parts rely on in each record of the picture store: one check per record, each
// returning the rules it breaks ("record 8: ..."), empty when the record is sound. Used by
// the forge (a broken rule fails the build), by quirn-store replace and by the tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "driver/picture_store.h"

namespace forge {

using Faults = std::vector<std::string>;
// A whole store of 24 records, for the checks that compare records with each other.
using Store = std::span<const driver::PictureRecord>;

Faults CheckCaptions(const driver::PictureRecord& record);          // 0
Faults CheckSwingFrame(int index, Store store);                     // 1-4
Faults CheckGlassBackground(const driver::PictureRecord& record);   // 5
Faults CheckStrips(const driver::PictureRecord& record);            // 6
Faults CheckHiddenLayers(const driver::PictureRecord& record);      // 7
Faults CheckSwingingLogo(const driver::PictureRecord& record);      // 8
Faults CheckDotBackground(Store store);                             // 9
Faults CheckTorusTile(const driver::PictureRecord& record);         // 10
Faults CheckSpaceScene(const driver::PictureRecord& record);        // 11
Faults CheckPortrait(const driver::PictureRecord& record);          // 12
Faults CheckSmallLogo(const driver::PictureRecord& record);         // 13
Faults CheckTitleWords(const driver::PictureRecord& record);        // 14
Faults CheckGreenLogo(const driver::PictureRecord& record);         // 15
Faults CheckBigLogo(const driver::PictureRecord& record);           // 16
Faults CheckRampPicture(const driver::PictureRecord& record);       // 17
Faults CheckFlagBackground(const driver::PictureRecord& record);    // 18
Faults CheckChristmasLower(Store store);                            // 19
Faults CheckChristmasUpper(Store store);                            // 20
Faults CheckWater(const driver::PictureRecord& record);             // 21
Faults CheckExtra(int index, const driver::PictureRecord& record);  // 22, 23

// The pixels of record 9 that the dot object of the dot part can ever cover (1) over its
// whole bounce and turn, widened by one pixel: 320 x 200, row-major.
const std::vector<uint8_t>& DotSweep();

// The rules of record `index` (0..23) within the store (24 records), including the ones
// that tie it to other records.
Faults CheckRecord(int index, Store store);
// Every record's rules, in record order.
Faults CheckStore(Store store);

}  // namespace forge
