// What `quirn-store list` says about a record: how the demo loads it, a summary of its
// pixel histogram, the values it uses and its palette's non-black ranges.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "driver/picture_store.h"

namespace store {

struct PixelSummary {
  std::array<uint32_t, 256> histogram{};
  int distinct_colors = 0;
  int lowest_color = 0;            // the smallest colour index any pixel has
  int highest_color = 0;           // the largest
  std::array<int, 3> most_used{};  // colour indices by falling count (ties: lower first)
  int most_used_count = 0;         // how many of most_used are real (fewer colours used)
  int wide_palette_bytes = 0;      // palette bytes above 63, which a 6-bit DAC cannot show
};

PixelSummary Summarize(const driver::PictureRecord& record);

// The pixel values a record uses as ranges, "0, 15-33"; and the palette entries that are
// not black, "15-33, 99".
std::string UsedValueRanges(const driver::PictureRecord& record);
std::string NonBlackRanges(const driver::PictureRecord& record);

// The column headings and one line per record, without a line end.
std::string ListHeading();
std::string ListLine(int index, const driver::PictureRecord& record);

}  // namespace store
