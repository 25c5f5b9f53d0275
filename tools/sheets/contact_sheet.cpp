// Grid layout, nearest-pixel reduction and the caption text of a contact sheet.
#include "sheets/contact_sheet.h"

#include <algorithm>

#include "pc/bios/rom_fonts.h"

namespace sheets {

namespace {

constexpr int kTileWidth = 320;
constexpr int kTileHeight = 200;
constexpr int kGap = 8;
// One 16-pixel line of text and two pixels of space before the tile.
constexpr int kCaptionHeight = 18;
constexpr int kTitleHeight = 24;
constexpr uint32_t kBackground = 0x202020;
constexpr uint32_t kTitleColor = 0xFFFFFF;
constexpr uint32_t kCaptionColor = 0xB0B0B0;

void DrawText(pc::Frame& sheet, int x, int y, const std::string& text, uint32_t color) {
  for (const char c : text) {
    // char may be signed; without the cast, codes above 127 would index before the start of the
    // font.
    const uint8_t* glyph = &pc::kRomFont8x16[static_cast<uint8_t>(c) * pc::kRomFont8x16Height];
    for (int row = 0; row < pc::kRomFont8x16Height; ++row) {
      for (int bit = 0; bit < 8; ++bit) {
        const int px = x + bit, py = y + row;
        // The highest bit is the leftmost pixel. Clear bits are skipped, so the background shows
        // through.
        if ((glyph[row] & (0x80 >> bit)) == 0) continue;
        // Clips at the sheet's edges, so a long title is cut. Nothing clips at a tile: a caption
        // of more than 40 characters runs past its own.
        if (px < 0 || py < 0 || px >= sheet.width || py >= sheet.height) continue;
        sheet.pixels[static_cast<size_t>(py) * sheet.width + px] = color;
      }
    }
    x += 8;
  }
}

// The frame sampled into a 320x200 tile at (x, y): a 320x400 Mode X frame loses its
// doubled lines, a 720x400 text screen every other column and line.
void DrawTile(pc::Frame& sheet, int x, int y, const pc::Frame& frame) {
  // A frame without pixels leaves its tile in the background colour.
  if (frame.width <= 0 || frame.height <= 0) return;
  for (int ty = 0; ty < kTileHeight; ++ty) {
    const int fy = ty * frame.height / kTileHeight;
    for (int tx = 0; tx < kTileWidth; ++tx) {
      // Multiplying before dividing keeps the index below the width: for a 720-wide frame, tx 4
      // takes column 9 and the last, tx 319, column 717.
      const int fx = tx * frame.width / kTileWidth;
      sheet.pixels[static_cast<size_t>(y + ty) * sheet.width + x + tx] =
          frame.pixels[static_cast<size_t>(fy) * frame.width + fx];
    }
  }
}

}  // namespace

pc::Frame ComposeSheet(const std::string& title, const std::vector<CaptionedFrame>& frames,
                       int columns) {
  columns = std::max(1, columns);
  // Rounds up: 7 frames in 3 columns need 3 rows. No frames still give one empty row.
  const int rows = std::max<int>(1, (static_cast<int>(frames.size()) + columns - 1) / columns);
  pc::Frame sheet;
  // DrawTile does not clip, so the size must hold every tile. Three columns and two rows make 8 +
  // 3 * 328 = 992 by 24 + 2 * 226 = 476.
  sheet.width = kGap + columns * (kTileWidth + kGap);
  sheet.height = kTitleHeight + rows * (kCaptionHeight + kTileHeight + kGap);
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, kBackground);
  DrawText(sheet, kGap, 4, title, kTitleColor);
  for (size_t i = 0; i < frames.size(); ++i) {
    const int column = static_cast<int>(i) % columns;
    const int row = static_cast<int>(i) / columns;
    const int x = kGap + column * (kTileWidth + kGap);
    const int y = kTitleHeight + row * (kCaptionHeight + kTileHeight + kGap);
    DrawText(sheet, x, y, frames[i].caption, kCaptionColor);
    DrawTile(sheet, x, y + kCaptionHeight, frames[i].frame);
  }
  return sheet;
}

}  // namespace sheets
