// The 8x8 text operations: glyph bits on the right planes at every start plane, colour and
// background stores, the transparent forms, the two fonts, and where a text run stops.
#include <array>

#include "modex_fixture.h"
#include "pc/services.h"

namespace modex_test {
namespace {

// A font whose glyph c has row j = c * 29 + j * 71 + 3: every bit pattern differs from its
// neighbours, and the high font is told apart by inverting it.
std::array<uint8_t, 1024> MakeFont(bool inverted) {
  std::array<uint8_t, 1024> font{};
  for (int c = 0; c < 128; ++c) {
    for (int j = 0; j < 8; ++j) {
      const uint8_t bits = static_cast<uint8_t>(c * 29 + j * 71 + 3);
      font[c * 8 + j] = inverted ? static_cast<uint8_t>(~bits) : bits;
    }
  }
  return font;
}

class TextTest : public ModexTest {
 protected:
  TextTest() {
    EXPECT_TRUE(MxSetMode(0, 320, 200, 4));
    for (int page = 0; page < 4; ++page) FillPattern(page, 320, 200, page);
    MxSetDrawPage(3);
    MxSetFont(low_font_.data(), 0);
    MxSetFont(high_font_.data(), 1);
  }

  // The glyph of ch drawn into the model at (x, y): set bits in color, clear bits in
  // back_color unless transparent.
  void ExpectGlyph(VideoImage& expected, const uint8_t* font, uint8_t index, uint16_t x, uint16_t y,
                   uint8_t color, int back_color) {
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        const bool set = (font[index * 8 + row] & (0x80 >> column)) != 0;
        if (set) {
          expected.Pixel(3, x + column, y + row) = color;
        } else if (back_color >= 0) {
          expected.Pixel(3, x + column, y + row) = static_cast<uint8_t>(back_color);
        }
      }
    }
  }

  const std::array<uint8_t, 1024> low_font_ = MakeFont(false);
  const std::array<uint8_t, 1024> high_font_ = MakeFont(true);
};

TEST_F(TextTest, CharacterAtEveryStartPlane) {
  for (uint16_t x = 40; x < 48; ++x) {
    for (const uint8_t ch : {uint8_t{'A'}, uint8_t{0}, uint8_t{127}, uint8_t{128}, uint8_t{200}}) {
      SCOPED_TRACE(testing::Message() << "char " << int{ch} << " at x " << x);
      VideoImage expected = Snapshot();
      const uint8_t* font = ch < 128 ? low_font_.data() : high_font_.data();
      MxDrawChar(ch, x, 17, 0xEE, 0x11);
      ExpectGlyph(expected, font, ch & 0x7F, x, 17, 0xEE, 0x11);
      ExpectVideo(expected);

      MxDrawCharTransparent(static_cast<uint8_t>(ch ^ 0x55), x, 17, 0x77);
      ExpectGlyph(expected, (ch ^ 0x55) < 128 ? low_font_.data() : high_font_.data(),
                  (ch ^ 0x55) & 0x7F, x, 17, 0x77, -1);
      ExpectVideo(expected);
    }
  }
}

TEST_F(TextTest, SolidAndEmptyGlyphs) {
  std::array<uint8_t, 1024> font{};
  for (int j = 0; j < 8; ++j) font[8 + j] = 0xFF;  // character 1 solid, character 0 empty
  MxSetFont(font.data(), 0);
  for (uint16_t x : {uint16_t{0}, uint16_t{5}}) {
    VideoImage expected = Snapshot();
    MxDrawChar(1, x, 0, 9, 8);
    MxDrawChar(0, x, 8, 9, 8);
    MxDrawCharTransparent(0, x, 16, 7);  // draws nothing
    ExpectGlyph(expected, font.data(), 1, x, 0, 9, 8);
    ExpectGlyph(expected, font.data(), 0, x, 8, 9, 8);
    ExpectVideo(expected);
  }
}

TEST_F(TextTest, TextRunsStopAtCountOrAZeroByte) {
  const uint8_t text[] = {'H', 'i', 200, 0, 'X'};
  struct RunCase {
    uint16_t count;
    int drawn;
  };
  const RunCase kCases[] = {{0, 0}, {2, 2}, {3, 3}, {5, 3}, {0xFFFF, 3}};
  for (const RunCase& c : kCases) {
    for (const bool transparent : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "count " << c.count << (transparent ? " transparent" : ""));
      VideoImage expected = Snapshot();
      if (transparent) {
        MxDrawTextTransparent(text, c.count, 33, 50, 0x44);
      } else {
        MxDrawText(text, c.count, 33, 50, 0x44, 0x55);
      }
      for (int i = 0; i < c.drawn; ++i) {
        ExpectGlyph(expected, text[i] < 128 ? low_font_.data() : high_font_.data(), text[i] & 0x7F,
                    static_cast<uint16_t>(33 + 8 * i), 50, 0x44, transparent ? -1 : 0x55);
      }
      ExpectVideo(expected);
    }
  }
}

TEST_F(TextTest, ModeSetSelectsTheRomFont) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
  const uint8_t* rom_low = pc::BiosGetFontPointer(3);
  const uint8_t* rom_high = pc::BiosGetFontPointer(4);
  ASSERT_NE(rom_low, nullptr);
  ASSERT_NE(rom_high, nullptr);
  MxSetDrawPage(3);
  VideoImage expected = Snapshot();
  MxDrawChar('A', 10, 10, 15, 1);
  MxDrawChar(0xDB, 18, 10, 15, 1);
  ExpectGlyph(expected, rom_low, 'A', 10, 10, 15, 1);
  ExpectGlyph(expected, rom_high, 0xDB - 128, 18, 10, 15, 1);
  ExpectVideo(expected);
}

}  // namespace
}  // namespace modex_test
