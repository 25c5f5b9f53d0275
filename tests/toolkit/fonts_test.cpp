// Checks of the three glyph tables: the values each may hold, the glyphs with a fixed
// shape (blanks, block, copies, marks), that no two characters share a picture, that the
// shaded fonts darken the lower edge of every stroke, and the character maps.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "toolkit/fonts.h"

namespace {

struct FontView {
  const char* name;
  const uint8_t* pixels;
  int width;
  int height;
  int glyphs;
  uint8_t first_shade;  // lowest non-zero value allowed
  uint8_t last_shade;   // highest
  int blank;            // the glyph drawn for a space
};

const FontView kFonts[] = {
    {"small", SmallFont.data(), kSmallFontWidth, kSmallFontHeight, kSmallFontGlyphs, 240, 247, 48},
    {"medium", MediumFont.data(), kMediumFontWidth, kMediumFontHeight, kMediumFontGlyphs, 240, 244,
     44},
    {"large", LargeFont.data(), kLargeFontWidth, kLargeFontHeight, kLargeFontGlyphs, 1, 1, 44},
};

// Pixel (c, r), 1-based, of glyph g, 1-based.
uint8_t At(const FontView& font, int g, int c, int r) {
  return font.pixels[(g - 1) * font.width * font.height + (r - 1) * font.width + (c - 1)];
}
std::vector<uint8_t> Glyph(const FontView& font, int g) {
  const uint8_t* start = font.pixels + (g - 1) * font.width * font.height;
  return {start, start + font.width * font.height};
}
int SetCount(const FontView& font, int g) {
  int count = 0;
  for (uint8_t v : Glyph(font, g)) count += v != 0;
  return count;
}

TEST(FontsTest, TablesHaveTheirSizes) {
  EXPECT_EQ(SmallFont.size(), 2304u);
  EXPECT_EQ(MediumFont.size(), 6292u);
  EXPECT_EQ(LargeFont.size(), 11088u);
}

TEST(FontsTest, EveryPixelHoldsAnAllowedValue) {
  for (const FontView& font : kFonts) {
    for (int i = 0; i < font.glyphs * font.width * font.height; ++i) {
      const uint8_t v = font.pixels[i];
      ASSERT_TRUE(v == 0 || (v >= font.first_shade && v <= font.last_shade))
          << font.name << " glyph " << i / (font.width * font.height) + 1 << " value " << int{v};
    }
  }
}

TEST(FontsTest, OnlyTheBlankGlyphIsEmpty) {
  for (const FontView& font : kFonts) {
    for (int g = 1; g <= font.glyphs; ++g) {
      if (g == font.blank) {
        EXPECT_EQ(SetCount(font, g), 0) << font.name;
      } else {
        EXPECT_GT(SetCount(font, g), 0) << font.name << " glyph " << g;
      }
    }
  }
}

TEST(FontsTest, FixedShapes) {
  const FontView& small = kFonts[0];
  const FontView& medium = kFonts[1];
  const FontView& large = kFonts[2];
  // The large block fills its whole cell.
  EXPECT_EQ(SetCount(large, 43), kLargeFontWidth * kLargeFontHeight);
  // The duplicate glyphs match the ones they copy.
  EXPECT_EQ(Glyph(small, 36), Glyph(small, 37));
  EXPECT_EQ(Glyph(medium, 33), Glyph(medium, 32));
  // The small bar lies in the top row alone and spans most of it.
  int top = 0;
  for (int c = 1; c <= kSmallFontWidth; ++c) top += At(small, 47, c, 1) != 0;
  EXPECT_EQ(top, SetCount(small, 47));
  EXPECT_GE(top, 6);
  // The medium mark stays in the top-left quarter of its cell.
  for (int r = 1; r <= kMediumFontHeight; ++r) {
    for (int c = 1; c <= kMediumFontWidth; ++c) {
      if (At(medium, 32, c, r) != 0) {
        EXPECT_LE(r, kMediumFontHeight / 2);
        EXPECT_LE(c, kMediumFontWidth / 2);
      }
    }
  }
}

// Copies aside, every character has a picture of its own.
TEST(FontsTest, GlyphsAreDistinct) {
  const std::set<int> kCopies[] = {{36}, {33}, {}};
  for (int f = 0; f < 3; ++f) {
    const FontView& font = kFonts[f];
    std::set<std::vector<uint8_t>> seen;
    for (int g = 1; g <= font.glyphs; ++g) {
      if (kCopies[f].count(g) != 0) continue;
      EXPECT_TRUE(seen.insert(Glyph(font, g)).second) << font.name << " glyph " << g;
    }
  }
}

// The small font's advance equals its cell width, so its last column stays clear to keep
// neighbouring letters apart.
TEST(FontsTest, SmallGlyphsLeaveTheirLastColumnClear) {
  for (int g = 1; g <= kSmallFontGlyphs; ++g) {
    for (int r = 1; r <= kSmallFontHeight; ++r) {
      EXPECT_EQ(At(kFonts[0], g, kSmallFontWidth, r), 0) << "glyph " << g << " row " << r;
    }
  }
}

// Light falls from above, so the lowest pixel of every stroke is a shade, never the body,
// and the body colour is the one a font uses most.
TEST(FontsTest, ShadedFontsAreBevelled) {
  for (int f = 0; f < 2; ++f) {
    const FontView& font = kFonts[f];
    int uses[256] = {};
    for (int g = 1; g <= font.glyphs; ++g) {
      for (int r = 1; r <= font.height; ++r) {
        for (int c = 1; c <= font.width; ++c) {
          const uint8_t v = At(font, g, c, r);
          ++uses[v];
          const bool lower_edge = v != 0 && (r == font.height || At(font, g, c, r + 1) == 0);
          if (lower_edge) {
            EXPECT_NE(v, 240) << font.name << " glyph " << g << " " << c << "," << r;
          }
        }
      }
    }
    for (int v = 241; v <= font.last_shade; ++v) EXPECT_GT(uses[240], uses[v]) << font.name;
  }
}

struct MapCase {
  uint8_t ch;
  uint8_t small;
  uint8_t medium;
  uint8_t large;
};
// 0 means no glyph ("~"); for the large font the blank stands for unmapped bytes.
const MapCase kMapCases[] = {
    {'A', 1, 1, 1},    {'a', 1, 1, 1},    {'Z', 26, 26, 26},  {'z', 26, 26, 26}, {'1', 27, 34, 33},
    {'9', 35, 42, 41}, {'0', 37, 43, 42}, {' ', 48, 44, 44},  {'.', 42, 27, 29}, {',', 42, 27, 30},
    {'!', 38, 29, 31}, {'?', 43, 28, 32}, {':', 39, 44, 28},  {'(', 40, 30, 44}, {')', 41, 31, 44},
    {'-', 48, 44, 27}, {'/', 44, 44, 44}, {'\\', 45, 44, 44}, {'&', 46, 44, 44}, {'^', 47, 44, 44},
    {'`', 48, 32, 44}, {177, 48, 44, 43}, {'~', 0, 0, 0},     {'#', 48, 44, 44}, {'@', 48, 44, 44},
    {'[', 48, 44, 44}, {0, 48, 44, 44},   {255, 48, 44, 44},
};

TEST(FontsTest, CharacterMaps) {
  for (const MapCase& c : kMapCases) {
    EXPECT_EQ(SmallGlyphFor(c.ch), c.small) << "byte " << int{c.ch};
    EXPECT_EQ(MediumGlyphFor(c.ch), c.medium) << "byte " << int{c.ch};
    EXPECT_EQ(LargeGlyphFor(c.ch), c.large) << "byte " << int{c.ch};
  }
}

}  // namespace
