// Test pictures drawn with the 8x8 ROM font scaled up, so that a frame of the show tells
// at a glance which record is on screen, where its edges are and how its palette came out.
#include "test_pattern.h"

#include <string>
#include <string_view>

#include "pc/bios/rom_fonts.h"

namespace store {
namespace {

constexpr int kGreyCount = 16;
constexpr int kHueCount = 240;
constexpr int kHueSegment = 40;  // six segments of the colour circle
constexpr int kHueShiftPerRecord = 10;

constexpr uint8_t kBackground = 2;
constexpr uint8_t kGridColor = 5;
constexpr uint8_t kInfoColor = 12;
constexpr uint8_t kWhite = 15;
constexpr uint8_t kShadow = 0;
constexpr uint8_t kFirstHue = 16;

// A rising channel of one segment: 0..61 in 40 distinct steps.
uint8_t Ramp(int step) {
  return static_cast<uint8_t>(step * 63 / kHueSegment);
}

// Hue h of the circle red -> yellow -> green -> cyan -> blue -> magenta -> red. In every
// segment one channel is 63, one is 0 and one ramps, so no two hues and no grey are equal.
void Hue(int h, uint8_t* rgb) {
  const int step = h % kHueSegment;
  const uint8_t up = Ramp(step);
  const uint8_t down = static_cast<uint8_t>(63 - Ramp(step));
  const uint8_t table[6][3] = {
      {63, up, 0}, {down, 63, 0}, {0, 63, up}, {0, down, 63}, {up, 0, 63}, {63, 0, down},
  };
  const uint8_t* chosen = table[h / kHueSegment];
  rgb[0] = chosen[0];
  rgb[1] = chosen[1];
  rgb[2] = chosen[2];
}

void FillRect(driver::PictureRecord& record, int x1, int y1, int x2, int y2, uint8_t color) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (x >= 0 && x < driver::kPictureWidth && y >= 0 && y < driver::kPictureHeight) {
        record.Pixel(x, y) = color;
      }
    }
  }
}

// Text in the ROM font, each font pixel a scale x scale square.
void DrawText(driver::PictureRecord& record, std::string_view text, int x, int y, int scale,
              uint8_t color) {
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* glyph = pc::kRomFont8x8 + static_cast<uint8_t>(text[i]) * pc::kRomFont8x8Height;
    const int left = x + static_cast<int>(i) * 8 * scale;
    for (int row = 0; row < pc::kRomFont8x8Height; ++row) {
      for (int column = 0; column < 8; ++column) {
        if (glyph[row] & (0x80 >> column)) {
          FillRect(record, left + column * scale, y + row * scale,
                   left + column * scale + scale - 1, y + row * scale + scale - 1, color);
        }
      }
    }
  }
}

// Centred text with a shadow down and to the right.
void DrawCentred(driver::PictureRecord& record, std::string_view text, int y, int scale,
                 uint8_t color, int shadow) {
  const int x = (driver::kPictureWidth - static_cast<int>(text.size()) * 8 * scale) / 2;
  if (shadow > 0) DrawText(record, text, x + shadow, y + shadow, scale, kShadow);
  DrawText(record, text, x, y, scale, color);
}

}  // namespace

void MakeTestPalette(int index, driver::PictureRecord& record) {
  for (int i = 0; i < kGreyCount; ++i) {
    const uint8_t v = static_cast<uint8_t>(i * 63 / (kGreyCount - 1));
    record.palette[3 * i] = record.palette[3 * i + 1] = record.palette[3 * i + 2] = v;
  }
  for (int i = kGreyCount; i < 256; ++i) {
    Hue((i - kGreyCount + index * kHueShiftPerRecord) % kHueCount, &record.palette[3 * i]);
  }
}

void MakeTestPicture(int index, driver::PictureRecord& record) {
  MakeTestPalette(index, record);
  record.pixels.fill(kBackground);
  constexpr int kRight = driver::kPictureWidth - 1;
  constexpr int kBottom = driver::kPictureHeight - 1;
  for (int x = 0; x < driver::kPictureWidth; x += 20)
    FillRect(record, x, 0, x, kBottom, kGridColor);
  for (int y = 0; y < driver::kPictureHeight; y += 20)
    FillRect(record, 0, y, kRight, y, kGridColor);
  FillRect(record, 0, 0, kRight, 1, kWhite);
  FillRect(record, 0, kBottom - 1, kRight, kBottom, kWhite);
  FillRect(record, 0, 0, 1, kBottom, kWhite);
  FillRect(record, kRight - 1, 0, kRight, kBottom, kWhite);

  const driver::PictureUse& use = driver::kPictureUses[index];
  const std::string number = (index < 10 ? "0" : "") + std::to_string(index);
  DrawCentred(record, number, 12, 8, kFirstHue, 4);
  DrawCentred(record, use.label.empty() ? "RECORD " + number : std::string(use.label), 86, 2,
              kWhite, 2);
  if (use.label.empty()) {
    DrawCentred(record, "not loaded by any part", 112, 1, kInfoColor, 0);
  } else {
    DrawCentred(record, use.loaded_by, 108, 1, kInfoColor, 0);
    const std::string load =
        "palette " + std::to_string(use.first) + "-" + std::to_string(use.last) + " mode " +
        std::to_string(use.palette_mode) + " transp " + std::to_string(use.transparent);
    DrawCentred(record, load, 120, 1, kInfoColor, 0);
  }

  // Every colour index once, as a one-pixel column, with the ends and middle marked.
  constexpr int kBarsLeft = 32;
  for (int c = 0; c < 256; ++c)
    FillRect(record, kBarsLeft + c, 142, kBarsLeft + c, 175, static_cast<uint8_t>(c));
  DrawText(record, "0", kBarsLeft, 180, 1, kInfoColor);
  DrawText(record, "128", kBarsLeft + 128 - 12, 180, 1, kInfoColor);
  DrawText(record, "255", kBarsLeft + 255 - 23, 180, 1, kInfoColor);
}

std::vector<driver::PictureRecord> MakeTestStore() {
  std::vector<driver::PictureRecord> records(driver::kPictureCount);
  for (int k = 0; k < driver::kPictureCount; ++k) MakeTestPicture(k, records[k]);
  return records;
}

}  // namespace store
