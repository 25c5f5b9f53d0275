// Contact sheet layout: 4 columns x 6 rows of 640x400 pictures, each with a 28-pixel bar
// above it carrying "NN LABEL  (loaded by)" in white.
#include "forge/pictures/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "forge/raster/raster.h"

namespace forge::pictures {
namespace {

// Lays the records out on a grey RGB sheet in reading order: each cell gets the picture, enlarged
// through its own palette, under a bar of rendered text. The finished buffer is then written as
// one PNG.
constexpr int kColumns = 4;
constexpr int kScale = 2;
constexpr int kBar = 28;
constexpr int kGap = 8;
// A cell includes one gap, making 648 by 436 pixels.
constexpr int kCellW = driver::kPictureWidth * kScale + kGap;
constexpr int kCellH = driver::kPictureHeight * kScale + kBar + kGap;

}  // namespace

bool WriteContactSheet(const std::filesystem::path& path,
                       std::span<const driver::PictureRecord> records, std::string& message) {
  // Rounds up, so a partly filled last row still gets its space: 5 records take 2 rows.
  const int rows = (static_cast<int>(records.size()) + kColumns - 1) / kColumns;
  // The extra gap closes the right and bottom edges; 24 records make 2600 by 2624 pixels.
  const int width = kColumns * kCellW + kGap, height = rows * kCellH + kGap;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, 40);
  // Does no bounds check; the cell arithmetic keeps the coordinates inside the sheet.
  const auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = r, p[1] = g, p[2] = b;
  };
  for (size_t k = 0; k < records.size(); ++k) {
    const int cx = kGap + static_cast<int>(k % kColumns) * kCellW;
    const int cy = kGap + static_cast<int>(k / kColumns) * kCellH;
    const driver::PictureRecord& rec = records[k];
    for (int y = 0; y < driver::kPictureHeight * kScale; ++y) {
      for (int x = 0; x < driver::kPictureWidth * kScale; ++x) {
        const int v = rec.Pixel(x / kScale, y / kScale);
        const auto e8 = [&](int c) {
          const int b = rec.palette[3 * v + c] & 63;
          // Repeats the top bits of the 6-bit value at the bottom, so 63 becomes 255 rather than
          // 252.
          return static_cast<uint8_t>((b << 2) | (b >> 4));
        };
        put(cx + x, cy + kBar + y, e8(0), e8(1), e8(2));
      }
    }
    // Looked up by position, so the records must come in store order and number no more than the
    // table's entries.
    const driver::PictureUse& use = driver::kPictureUses[k];
    char label[128];
    // The lengths are passed explicitly because the text need not end in a zero byte.
    std::snprintf(label, sizeof label, "%02d  %.*s  %.*s", static_cast<int>(k),
                  static_cast<int>(use.label.size()), use.label.data(),
                  static_cast<int>(use.loaded_by.size()), use.loaded_by.data());
    if (use.label.empty())
      std::snprintf(label, sizeof label, "%02d  (not loaded)", static_cast<int>(k));
    const raster::TextStyle style{raster::kSansBold, 17, 17, 0};
    const raster::Path text = raster::TextPath(style, label, 4, 20);
    const raster::Field cov = raster::FillCoverage(text, driver::kPictureWidth * kScale, kBar,
                                                   raster::FillRule::kNonZero, 4);
    for (int y = 0; y < kBar; ++y) {
      for (int x = 0; x < driver::kPictureWidth * kScale; ++x) {
        // Coverage runs from grey 60 for the bar to 255 for the text.
        const auto c = static_cast<uint8_t>(std::lround(60 + cov.at(x, y) * 195));
        put(cx + x, cy + y, c, c, c);
      }
    }
  }
  return raster::WriteRgbPng(path, width, height, rgb, message);
}

}  // namespace forge::pictures
