// Text-mode scan-out: character and attribute planes, the font in plane 2 and its map
// select, 9-dot cells and the line-graphics column, blink, cursor and underline.
#include <gtest/gtest.h>

#include "pc/vga/vga.h"
#include "vga_test_support.h"

namespace pc {
namespace {

using namespace vga_test;

// Each test loads mode 3 on a fresh machine, puts character, attribute and font bytes straight
// into the planes, renders a frame and checks it dot by dot. The fixture gives every attribute
// colour its own red level, so a pixel value identifies the colour that produced it. PutCell and
// PutGlyph supply the input, and Dots turns one glyph row of a cell into a string that can be
// compared. Register writes go through the ports, and the blink tests also run the machine's clock
// forward, because the blink phase follows the frame number.
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
// Mode 3's attribute palette: colour c shows DAC entry kPalette[c].
constexpr uint8_t kPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

class VgaTextTest : public ::testing::Test {
 protected:
  // PowerOn has to come first, since it clears the planes and registers that the later steps fill.
  VgaTextTest() : machine_(InstantConfig()), current_(machine_) {
    vga().PowerOn();
    ProgramStandardMode(kMode3);
    // DAC entry i shows as red level i: every palette entry distinguishable.
    for (int i = 0; i < 64; ++i) SetDac(static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0, 0);
    Crtc(0x0A, 0x20);  // cursor off unless a test turns it on
  }
  Vga& vga() { return machine_.vga(); }
  // Odd/even addressing leaves every second planar byte unused, so cell n sits at address 2n in
  // both planes: column 3 of row 2 is cell 163, address 326.
  void PutCell(int column, int row, uint8_t character, uint8_t attribute) {
    const auto address = static_cast<uint16_t>((row * 80 + column) * 2);
    vga().SetPlaneByte(0, address, character);
    vga().SetPlaneByte(1, address, attribute);
  }
  // Each character owns 32 bytes of the font map, of which a 16-line cell uses the first 16; 'A'
  // (41h) starts at 0820h. Writing the plane directly is needed because mode 3's map mask of 03h
  // shuts CPU writes out of plane 2.
  void PutGlyph(uint8_t character, const uint8_t (&rows)[16], uint32_t font_offset = 0) {
    for (int r = 0; r < 16; ++r) {
      vga().SetPlaneByte(2, static_cast<uint16_t>(font_offset + character * 32 + r), rows[r]);
    }
  }
  // Takes a colour from 0 to 15. Colour 14 goes through palette entry 3Eh to red level 3Eh, which
  // expands to FBh in the pixel.
  static uint32_t Color(int attribute_color) { return Rgb6(kPalette[attribute_color], 0, 0); }
  // The nine dots of one glyph row of a cell, 'f' foreground, 'b' background.
  std::string Dots(const Frame& frame, int column, int row, int glyph_row) {
    std::string dots;
    const int y = row * kCellHeight + glyph_row;
    // The foreground is read from plane 1 at the time of the call, not from the frame, so the
    // attribute must not change between rendering and checking. Any dot of another colour counts
    // as 'b'.
    const uint32_t fg =
        Color(vga().PlaneByte(1, static_cast<uint16_t>((row * 80 + column) * 2)) & 15);
    for (int d = 0; d < kCellWidth; ++d) {
      dots += Pixel(frame, column * kCellWidth + d, y) == fg ? 'f' : 'b';
    }
    return dots;
  }
  // Must stay declared before current_, which is constructed from it.
  Machine machine_;
  ScopedCurrentMachine current_;
};

constexpr uint8_t kBars[16] = {0xFF, 0x81, 0xA5, 0x01, 0x80, 0x00, 0x00, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF};

TEST_F(VgaTextTest, CellsComeFromCharacterAttributeAndFontPlanes) {
  PutGlyph('A', kBars);
  PutCell(3, 2, 'A', 0x1E);  // yellow on blue
  const Frame frame = vga().RenderNow();
  ASSERT_EQ(frame.width, 720);
  ASSERT_EQ(frame.height, 400);
  EXPECT_EQ(Dots(frame, 3, 2, 0), "ffffffffb");
  EXPECT_EQ(Dots(frame, 3, 2, 1), "fbbbbbbfb");
  EXPECT_EQ(Dots(frame, 3, 2, 2), "fbfbbfbfb");
  EXPECT_EQ(Dots(frame, 3, 2, 4), "fbbbbbbbb");
  const int x = 3 * kCellWidth, y = 2 * kCellHeight;
  EXPECT_EQ(Pixel(frame, x, y), Color(0x0E));
  EXPECT_EQ(Pixel(frame, x + 1, y + 1), Color(0x01));
  EXPECT_EQ(Pixel(frame, x + 8, y), Color(0x01));  // the 9th column: background
}

TEST_F(VgaTextTest, NinthColumnRepeatsLineGraphicsCharacters) {
  struct Case {
    uint8_t character;
    bool line_graphics_enabled;
    char ninth;
  };
  // C0h to DFh is the repeating range, so BFh and E0h test its two edges. Bit 2 of AR10 turns the
  // repeat on: 0Ch has it set, 08h does not.
  const Case kCases[] = {
      {0xC4, true, 'f'}, {0xC0, true, 'f'}, {0xDF, true, 'f'},  {0xBF, true, 'b'},
      {0xE0, true, 'b'}, {0x41, true, 'b'}, {0xC4, false, 'b'}, {0xDB, false, 'b'},
  };
  const uint8_t solid[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << int(c.character) << " " << c.line_graphics_enabled);
    Attr(0x10, c.line_graphics_enabled ? 0x0C : 0x08);
    PutGlyph(c.character, solid);
    PutCell(0, 0, c.character, 0x07);
    EXPECT_EQ(Dots(vga().RenderNow(), 0, 0, 5), std::string(8, 'f') + c.ninth);
  }
}

TEST_F(VgaTextTest, AttributeBit3ChoosesBetweenTheTwoCharacterMaps) {
  const uint8_t top[16] = {0xF0};
  const uint8_t bottom[16] = {0x0F};
  PutGlyph('x', top);             // map 0 at 0000h
  PutGlyph('x', bottom, 0x4000);  // map 1 at 4000h
  PutCell(0, 0, 'x', 0x07);
  PutCell(1, 0, 'x', 0x0F);
  Seq(0x03, 0x04);  // map A (attribute bit 3 set) = 1, map B = 0
  Frame frame = vga().RenderNow();
  EXPECT_EQ(Dots(frame, 0, 0, 0), "ffffbbbbb");
  EXPECT_EQ(Dots(frame, 1, 0, 0), "bbbbffffb");
  struct Case {
    uint8_t sr3;
    uint32_t map_b_offset;
  };
  // Map B's number comes from SR3 bits 0-1, in steps of 4000h, and bit 4, which adds 2000h: 13h
  // gives 3 * 4000h + 2000h = E000h.
  const Case kCases[] = {
      {0x01, 0x4000}, {0x02, 0x8000}, {0x03, 0xC000}, {0x10, 0x2000}, {0x13, 0xE000}};
  for (const Case& c : kCases) {
    PutGlyph('x', bottom, c.map_b_offset);
    Seq(0x03, c.sr3);
    EXPECT_EQ(Dots(vga().RenderNow(), 0, 0, 0), "bbbbffffb") << std::hex << int(c.sr3);
    // Puts the other glyph back, so a later case cannot pass by reading a map that an earlier one
    // filled.
    PutGlyph('x', top, c.map_b_offset);
  }
}

TEST_F(VgaTextTest, BlinkHidesForegroundEvery16FramesAndLimitsBackground) {
  const uint8_t solid_row[16] = {0xFF};
  PutGlyph('b', solid_row);
  PutCell(0, 0, 'b', 0xCE);  // blinking yellow on (bright) red
  PutCell(1, 0, 'b', 0x4E);  // steady
  struct Case {
    uint8_t ar10;
    int frames;
    const char* blinking_row;
    int background;
  };
  const Case kCases[] = {
      {0x0C, 0, "ffffffffb", 4},
      {0x0C, 16, "bbbbbbbbb", 4},
      {0x0C, 32, "ffffffffb", 4},
      {0x04, 16, "ffffffffb", 12},  // blink off: attribute bit 7 is background intensity
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "AR10 " << int(c.ar10) << " frame " << c.frames);
    while (vga().frame_number() < static_cast<uint64_t>(c.frames)) RunToNextFrame(machine_);
    Attr(0x10, c.ar10);
    const Frame frame = vga().RenderNow();
    EXPECT_EQ(Dots(frame, 0, 0, 0), c.blinking_row);
    // Dot 8 is the ninth column, background for this character, so it shows the background colour
    // in either blink phase. Attribute CEh gives 4 while bit 7 means blink and 12 once it means
    // intensity.
    EXPECT_EQ(Pixel(frame, 8, 0), Color(c.background));
    EXPECT_EQ(Dots(frame, 1, 0, 0), "ffffffffb");
  }
}

TEST_F(VgaTextTest, CursorCoversItsLinesOfTheCellAndBlinks) {
  PutCell(0, 1, ' ', 0x1F);
  PutCell(1, 1, ' ', 0x1F);
  Crtc(0x0A, 0x0D);
  Crtc(0x0B, 0x0E);
  Crtc(0x0E, 0x00);
  // The cursor location counts cells, not plane bytes: 81 is row 1, column 1, although that cell's
  // bytes are at address 162.
  Crtc(0x0F, 81);
  Frame frame = vga().RenderNow();
  EXPECT_EQ(Dots(frame, 1, 1, 12), "bbbbbbbbb");
  EXPECT_EQ(Dots(frame, 1, 1, 13), "fffffffff");
  EXPECT_EQ(Dots(frame, 1, 1, 14), "fffffffff");
  EXPECT_EQ(Dots(frame, 1, 1, 15), "bbbbbbbbb");
  EXPECT_EQ(Dots(frame, 0, 1, 13), "bbbbbbbbb");
  while (vga().frame_number() < 16) RunToNextFrame(machine_);
  EXPECT_EQ(Dots(vga().RenderNow(), 1, 1, 13), "bbbbbbbbb");
  while (vga().frame_number() < 32) RunToNextFrame(machine_);
  EXPECT_EQ(Dots(vga().RenderNow(), 1, 1, 13), "fffffffff");
  // Frame 32 is in the visible phase, as the check above shows, so only the disable bit can
  // account for the missing cursor.
  Crtc(0x0A, 0x2D);  // bit 5 disables it
  EXPECT_EQ(Dots(vga().RenderNow(), 1, 1, 13), "bbbbbbbbb");
}

TEST_F(VgaTextTest, UnderlineOnTheRowCr14Names) {
  Crtc(0x14, 0x0F);
  struct Case {
    uint8_t attribute;
    bool underlined;
  };
  // The underline needs foreground 1 and background 0, ignoring bit 3 and bit 7: 09h and 81h
  // qualify, while 21h fails on its background.
  const Case kCases[] = {{0x01, true},  {0x09, true},  {0x81, true},
                         {0x21, false}, {0x02, false}, {0x07, false}};
  for (int i = 0; i < 6; ++i) PutCell(i, 0, ' ', kCases[i].attribute);
  const Frame frame = vga().RenderNow();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Dots(frame, i, 0, 15), kCases[i].underlined ? "fffffffff" : "bbbbbbbbb")
        << std::hex << int(kCases[i].attribute);
    EXPECT_EQ(Dots(frame, i, 0, 14), "bbbbbbbbb");
  }
}

TEST_F(VgaTextTest, StartAddressCountsCellsAndEightDotMode) {
  const uint8_t mark[16] = {0x80};
  PutGlyph('m', mark);
  PutCell(0, 1, 'm', 0x07);
  Crtc(0x0C, 0);
  Crtc(0x0D, 80);  // one row of cells
  Frame frame = vga().RenderNow();
  EXPECT_EQ(Pixel(frame, 0, 0), Color(7));
  EXPECT_EQ(Pixel(frame, 1, 0), Color(0));
  // The mark must have moved up rather than been drawn twice, so its old place on row 1 has to be
  // empty.
  EXPECT_EQ(Pixel(frame, 0, kCellHeight), Color(0));
  // 8-dot cells: 640 pixels per line.
  Seq(0x01, 0x01);
  frame = vga().RenderNow();
  ASSERT_EQ(frame.width, 640);
  EXPECT_EQ(Pixel(frame, 0, 0), Color(7));
  EXPECT_EQ(Pixel(frame, 1, 0), Color(0));
}

}  // namespace
}  // namespace pc
