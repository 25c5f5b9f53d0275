// Tests of the three text renderers on an instant machine in the four-page 320x200 mode:
// placement and pen steps, the drawing modes and their colours, the clipping rules, the
// character maps as drawn, checked on the planes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "modex/modex.h"
#include "modex/mx_state.h"
#include "pc/machine.h"
#include "toolkit/fonts.h"

namespace {

constexpr uint8_t kBackground = 7;

using Planes = std::vector<uint8_t>;  // all four planes, plane-major

pc::MachineConfig InstantConfig() {
  pc::MachineConfig config;
  config.profile = pc::CostProfileId::kInstant;
  return config;
}

enum class Font { kSmall, kMedium, kLarge };

void Draw(Font font, std::string_view text, int16_t x, int16_t y, uint16_t color, uint16_t mode) {
  switch (font) {
    case Font::kSmall:
      DrawSmallText(text, x, y, color, mode);
      break;
    case Font::kMedium:
      DrawMediumText(text, x, y, color, mode);
      break;
    case Font::kLarge:
      DrawLargeText(text, x, y, color, mode);
      break;
  }
}

class TextRenderersTest : public ::testing::Test {
 protected:
  TextRenderersTest() : machine_(InstantConfig()), current_(machine_) {
    MxResetState();
    EXPECT_TRUE(MxSetMode(0, 320, 200, 4));
    Clear();
  }
  ~TextRenderersTest() override { MxResetState(); }

  // Every byte of video memory, so that stray writes anywhere show.
  void Clear() {
    for (int plane = 0; plane < 4; ++plane) {
      for (uint32_t a = 0; a < 65536; ++a) {
        machine_.vga().SetPlaneByte(plane, static_cast<uint16_t>(a), kBackground);
      }
    }
  }
  Planes Capture() {
    Planes planes(4 * 65536);
    for (int plane = 0; plane < 4; ++plane) {
      for (uint32_t a = 0; a < 65536; ++a) {
        planes[plane * 65536 + a] = machine_.vga().PlaneByte(plane, static_cast<uint16_t>(a));
      }
    }
    return planes;
  }
  // Pixel (x, y) of page 0, the draw page.
  uint8_t Pixel(int x, int y) {
    const uint16_t offset = static_cast<uint16_t>(y * g_mx.BytesPerLine + x / 4);
    return machine_.vga().PlaneByte(x & 3, offset);
  }
  int ChangedCount() {
    int count = 0;
    for (uint8_t v : Capture()) count += v != kBackground;
    return count;
  }
  Planes Rendered(Font font, std::string_view text, int16_t x, int16_t y, uint16_t color,
                  uint16_t mode) {
    Clear();
    Draw(font, text, x, y, color, mode);
    return Capture();
  }

  pc::Machine machine_;
  pc::ScopedCurrentMachine current_;
};

int SetCount(const uint8_t* glyph, int size) {
  int count = 0;
  for (int i = 0; i < size; ++i) count += glyph[i] != 0;
  return count;
}
const uint8_t* SmallGlyph(int g) {
  return SmallFont.data() + (g - 1) * kSmallFontWidth * kSmallFontHeight;
}
const uint8_t* MediumGlyph(int g) {
  return MediumFont.data() + (g - 1) * kMediumFontWidth * kMediumFontHeight;
}
const uint8_t* LargeGlyph(int g) {
  return LargeFont.data() + (g - 1) * kLargeFontWidth * kLargeFontHeight;
}

TEST_F(TextRenderersTest, SmallMode2PlacesTheCellBelowAndRightOfThePen) {
  DrawSmallText("W", 40, 30, 99, 2);
  const uint8_t* glyph = SmallGlyph(23);
  for (int r = 1; r <= kSmallFontHeight; ++r) {
    for (int c = 1; c <= kSmallFontWidth; ++c) {
      const uint8_t v = glyph[(r - 1) * kSmallFontWidth + (c - 1)];
      EXPECT_EQ(Pixel(40 + c, 30 + r), v == 0 ? kBackground : v) << c << "," << r;
    }
  }
  EXPECT_EQ(ChangedCount(), SetCount(glyph, kSmallFontWidth * kSmallFontHeight));
}

TEST_F(TextRenderersTest, Mode1AddsTheColourModulo256) {
  DrawMediumText("O", 100, 50, 20, 1);
  const uint8_t* glyph = MediumGlyph(15);
  for (int r = 1; r <= kMediumFontHeight; ++r) {
    for (int c = 1; c <= kMediumFontWidth; ++c) {
      const uint8_t v = glyph[(r - 1) * kMediumFontWidth + (c - 1)];
      EXPECT_EQ(Pixel(100 + c, 50 + r), v == 0 ? kBackground : static_cast<uint8_t>(v + 20));
    }
  }
}

// Drawing "text" at x equals drawing "single" at x + shift: pen steps, skips, blanks,
// case folding and the 255-byte limit.
struct PenCase {
  const char* name;
  Font font;
  std::string text;
  std::string single;  // empty: nothing at all is drawn
  int shift;
  uint16_t mode;
};
const PenCase kPenCases[] = {
    {"small advance", Font::kSmall, " A", "A", 8, 2},
    {"small skip", Font::kSmall, "~~A", "A", 14, 2},
    {"small unmapped", Font::kSmall, "#A", "A", 8, 1},
    {"small dash is blank", Font::kSmall, "-A", "A", 8, 2},
    {"small lower case", Font::kSmall, "quirn", "QUIRN", 0, 2},
    {"small odd mode", Font::kSmall, "AB", "", 0, 3},
    {"small mode 0", Font::kSmall, "AB", "", 0, 0},
    {"medium second glyph", Font::kMedium, " B", "B", 15, 2},
    {"medium skip", Font::kMedium, "~B", "B", 7, 1},
    {"medium colon is blank", Font::kMedium, ":B", "B", 15, 2},
    {"medium lower case", Font::kMedium, "Hello World", "HELLO WORLD", 0, 2},
    {"medium odd mode", Font::kMedium, "AB", "", 0, 5},
    {"large advance", Font::kLarge, " 7", "7", 20, 4},
    {"large skip", Font::kLarge, "~~~7", "7", 30, 8},
    {"large unmapped", Font::kLarge, "(7", "7", 20, 4},
    {"large lower case", Font::kLarge, "snow", "SNOW", 0, 9},
    {"large odd mode", Font::kLarge, "AB", "", 0, 3},
    {"only skips", Font::kLarge, "~~~~", "", 0, 4},
    {"empty", Font::kSmall, "", "", 0, 2},
    {"cut at 255 bytes", Font::kSmall, std::string(255, '~') + "A", "", 0, 2},
    {"255th byte still drawn", Font::kMedium, std::string(254, '~') + "A", "A", 254 * 7, 2},
};

TEST_F(TextRenderersTest, PenStepsAndMaps) {
  for (const PenCase& c : kPenCases) {
    SCOPED_TRACE(c.name);
    // The pen starts far enough right for the slanted large modes; 16-bit wrap is fine.
    const int16_t x = 40;
    const Planes drawn = Rendered(c.font, c.text, x, 60, 30, c.mode);
    const Planes expected =
        c.single.empty()
            ? Rendered(c.font, "", x, 60, 30, c.mode)
            : Rendered(c.font, c.single, static_cast<int16_t>(x + c.shift), 60, 30, c.mode);
    EXPECT_TRUE(drawn == expected);
    if (!c.single.empty()) {
      EXPECT_NE(ChangedCount(), 0);
    }
  }
}

// Vertical limits of the shaded fonts: which glyph rows (1-based) reach the page.
struct RowCase {
  const char* name;
  Font font;
  int16_t y;
  uint16_t mode;
  int first_row;
  int last_row;
};
const RowCase kRowCases[] = {
    {"small mode 1 near row 143", Font::kSmall, 140, 1, 1, 3},
    {"small mode 1 above the page", Font::kSmall, -3, 1, 3, 6},
    {"small mode 1 inside", Font::kSmall, 0, 1, 1, 6},
    {"small mode 2 below row 143", Font::kSmall, 150, 2, 1, 6},
    {"small mode 2 at the bottom", Font::kSmall, 196, 2, 1, 3},
    {"medium mode 2 at the bottom", Font::kMedium, 195, 2, 1, 4},
    {"medium mode 1 near row 143", Font::kMedium, 137, 1, 1, 6},
    {"medium mode 1 below row 143", Font::kMedium, 143, 1, 1, 0},
};

TEST_F(TextRenderersTest, VerticalClipping) {
  for (const RowCase& c : kRowCases) {
    SCOPED_TRACE(c.name);
    Clear();
    // A solid-bodied letter touches every row of its cell.
    Draw(c.font, "H", 20, c.y, 0, c.mode);
    const bool small = c.font == Font::kSmall;
    const uint8_t* glyph = small ? SmallGlyph(8) : MediumGlyph(8);
    const int width = small ? kSmallFontWidth : kMediumFontWidth;
    int expected = 0;
    for (int r = c.first_row; r <= c.last_row; ++r) {
      for (int col = 1; col <= width; ++col) {
        const uint8_t v = glyph[(r - 1) * width + (col - 1)];
        if (v == 0) continue;
        ++expected;
        EXPECT_EQ(Pixel(20 + col, c.y + r), v);
      }
    }
    EXPECT_EQ(ChangedCount(), expected);
  }
}

// The large font's column limit, with the block glyph (byte 177) that fills its cell.
struct ColumnCase {
  int16_t x;
  int first_x;
  int last_x;
};
const ColumnCase kColumnCases[] = {
    {300, 301, 315}, {-5, 0, 13}, {100, 101, 118}, {-18, 0, 0}, {-19, 0, -1}};

TEST_F(TextRenderersTest, LargeColumnClipping) {
  for (const ColumnCase& c : kColumnCases) {
    SCOPED_TRACE(c.x);
    Clear();
    DrawLargeText("\xB1", c.x, 10, 50, 4);
    const int columns = c.last_x - c.first_x + 1;
    EXPECT_EQ(ChangedCount(), columns * kLargeFontHeight);
    for (int px = c.first_x; px <= c.last_x; ++px) {
      EXPECT_EQ(Pixel(px, 11), 50);
      EXPECT_EQ(Pixel(px, 24), 50);
    }
  }
}

// The column test uses the upright column even where the slant moves the pixel.
TEST_F(TextRenderersTest, LargeSlantedModesClipOnTheUprightColumn) {
  DrawLargeText("\xB1", 300, 40, 100, 8);
  // Row r covers x + 1 - r .. 315 - r: 15 pixels in every row.
  EXPECT_EQ(ChangedCount(), 15 * kLargeFontHeight);
  EXPECT_EQ(Pixel(301 - 1, 40 + 2), 101);
  EXPECT_EQ(Pixel(315 - 14, 40 + 15), 114);
  EXPECT_EQ(Pixel(316 - 14, 40 + 15), kBackground);
}

// Where each large mode puts pixel (c, r) of the block and what colour it gets.
struct LargeModeCase {
  uint16_t mode;
  int dx_per_c;
  int dx_per_r;
  int dx;
  int dy_per_r;
  int dy;
  int color_per_r;
};
const LargeModeCase kLargeModeCases[] = {
    {4, 1, 0, 0, 1, 0, 0},
    {8, 1, -1, 0, 1, 1, 1},
    {9, 1, 1, -28, -1, 20, 1},
};

TEST_F(TextRenderersTest, LargeModesPlaceAndColour) {
  const int16_t x = 60, y = 80;
  const uint16_t color = 245;  // the ramp wraps past 255
  for (const LargeModeCase& c : kLargeModeCases) {
    SCOPED_TRACE(c.mode);
    Clear();
    DrawLargeText("\xB1", x, y, color, c.mode);
    EXPECT_EQ(ChangedCount(), kLargeFontWidth * kLargeFontHeight);
    for (int r = 1; r <= kLargeFontHeight; ++r) {
      for (int col = 1; col <= kLargeFontWidth; ++col) {
        const int px = x + col * c.dx_per_c + r * c.dx_per_r + c.dx;
        const int py = y + r * c.dy_per_r + c.dy;
        ASSERT_EQ(Pixel(px, py), static_cast<uint8_t>(color + r * c.color_per_r))
            << col << "," << r;
      }
    }
  }
}

TEST_F(TextRenderersTest, LargeMode2BrightensWhatLiesBelowAtDoubleHeight) {
  DrawLargeText("T", 20, 30, 1, 2);
  const uint8_t* glyph = LargeGlyph(20);
  for (int r = 1; r <= kLargeFontHeight; ++r) {
    for (int col = 1; col <= kLargeFontWidth; ++col) {
      const uint8_t want =
          glyph[(r - 1) * kLargeFontWidth + (col - 1)] ? kBackground + 21 : kBackground;
      EXPECT_EQ(Pixel(20 + col, 30 + 2 * r), want);
      EXPECT_EQ(Pixel(20 + col, 30 + 2 * r + 1), want);
    }
  }
  EXPECT_EQ(ChangedCount(), 2 * SetCount(glyph, kLargeFontWidth * kLargeFontHeight));
  // A second pass adds again, wrapping past 255.
  DrawLargeText("T", 20, 30, 1, 2);
  EXPECT_EQ(Pixel(21, 32), kBackground + 42);
}

TEST_F(TextRenderersTest, DrawsOnTheDrawPage) {
  MxSetDrawPage(2);
  DrawSmallText("A", 0, 0, 0, 2);
  const uint16_t page2 = g_mx.PageOffset[2];
  // Row 1 of the A starts at column 2 of the cell.
  ASSERT_NE(SmallGlyph(1)[1], 0);
  EXPECT_EQ(machine_.vga().PlaneByte(2, static_cast<uint16_t>(page2 + g_mx.BytesPerLine)),
            SmallGlyph(1)[1]);
  EXPECT_EQ(Pixel(2, 1), kBackground);
}

}  // namespace
