// The console runtime's text output: attributes, direct writes at the cursor, wrapping and
// scrolling within the window, clearing and the return to text mode.
#include <gtest/gtest.h>

#include <string>

#include "pc/crt.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace pc {
namespace {

// Reads the screen straight from the VGA planes, so the checks do not depend on the console code
// under test.
class CrtTextTest : public ::testing::Test {
 protected:
  CrtTextTest() : machine_(MachineConfig{}), current_(machine_) {}
  // In text mode a cell's character is in plane 0 and its attribute in plane 1, both at twice the
  // cell number: row 1, column 0 is cell 80, address 160.
  uint8_t CharAt(int row, int column) {
    return machine_.vga().PlaneByte(0, static_cast<uint16_t>((row * 80 + column) * 2));
  }
  uint8_t AttrAt(int row, int column) {
    return machine_.vga().PlaneByte(1, static_cast<uint16_t>((row * 80 + column) * 2));
  }
  std::string RowText(int row, int first = 0, int count = 80) {
    std::string text;
    for (int column = first; column < first + count; ++column) {
      text += static_cast<char>(CharAt(row, column));
    }
    return text;
  }
  // CRTC registers 0Eh and 0Fh hold the high and low byte of the cursor position, counted in cells
  // and not in bytes, so row 1, column 1 reads as 81.
  uint16_t CursorCell() {
    return static_cast<uint16_t>(machine_.vga().Crtc(0x0E) << 8 | machine_.vga().Crtc(0x0F));
  }
  Crt& crt() { return machine_.crt(); }
  Machine machine_;
  ScopedCurrentMachine current_;
};

TEST_F(CrtTextTest, StartsWithTheScreensAttributeAndFullWindow) {
  EXPECT_EQ(crt().normal_attr(), 0x07);
  EXPECT_EQ(crt().text_attr(), 0x07);
  EXPECT_EQ(crt().window().top, 0);
  EXPECT_EQ(crt().window().left, 0);
  EXPECT_EQ(crt().window().bottom, 24);
  EXPECT_EQ(crt().window().right, 79);
}

TEST_F(CrtTextTest, ColoursMakeTheAttribute) {
  struct Case {
    uint8_t background, color, attribute;
  };
  const Case kCases[] = {
      {0, 4, 0x04},    {1, 14, 0x1E}, {7, 15, 0x7F}, {0, 0x8C, 0x8C},  // blink bit kept
      {9, 10, 0x1A},                                                   // background takes 0-7
      {0, 0x1F, 0x0F},                                                 // foreground takes 0-15
  };
  // The cases run on one console, so each must also replace what the last one left: colour 10
  // after 8Ch has to drop the blink bit again. Background 9 is cut to 1 and moved up four bits,
  // which with 10 gives 1Ah.
  for (const Case& c : kCases) {
    TextBackground(c.background);
    TextColor(c.color);
    EXPECT_EQ(crt().text_attr(), c.attribute) << int(c.background) << " / " << int(c.color);
  }
  // The background is kept by TextColor and the foreground by TextBackground.
  TextBackground(2);
  TextColor(3);
  TextBackground(5);
  EXPECT_EQ(crt().text_attr(), 0x53);
}

TEST_F(CrtTextTest, WriteStoresCharactersInTheAttributeAndMovesTheCursor) {
  TextBackground(1);
  TextColor(14);
  Write("Hi");
  TextColor(10);
  // The line end only moves the cursor. It stores nothing in column 3, which is why that cell
  // still has its space and attribute 07h below.
  WriteLn("!");
  Write("\xDB");
  EXPECT_EQ(RowText(0, 0, 4), "Hi! ");
  EXPECT_EQ(AttrAt(0, 0), 0x1E);
  EXPECT_EQ(AttrAt(0, 1), 0x1E);
  EXPECT_EQ(AttrAt(0, 2), 0x1A);
  EXPECT_EQ(AttrAt(0, 3), 0x07);  // untouched
  EXPECT_EQ(CharAt(1, 0), 0xDB);
  EXPECT_EQ(CursorCell(), 81);
}

TEST_F(CrtTextTest, WriteWrapsAtTheRightEdge) {
  Write(std::string(79, 'a'));
  // 79 characters leave the cursor on the last column without wrapping. The 'b' then fills cell 79
  // and the 'c' lands in cell 80.
  EXPECT_EQ(CursorCell(), 79);
  Write("bc");
  EXPECT_EQ(CharAt(0, 79), 'b');
  EXPECT_EQ(CharAt(1, 0), 'c');
  EXPECT_EQ(CursorCell(), 81);
}

TEST_F(CrtTextTest, WritingPastTheBottomScrollsTheWindowUp) {
  // The first 24 line ends walk the cursor down to row 24 and the 25th scrolls once, so line n
  // ends up on row n - 1.
  for (int line = 0; line < 25; ++line) WriteLn("line " + std::to_string(line));
  // 25 line ends from the top row: the first line has scrolled off.
  EXPECT_EQ(RowText(0, 0, 6), "line 1");
  EXPECT_EQ(RowText(23, 0, 7), "line 24");
  EXPECT_EQ(RowText(24, 0, 7), std::string(7, ' '));
  EXPECT_EQ(CursorCell(), 24 * 80);
  // The last cell of the screen scrolls at once, as the cursor has nowhere to go.
  TextBackground(4);
  Write(std::string(80, 'z'));
  EXPECT_EQ(RowText(23, 0, 80), std::string(80, 'z'));
  EXPECT_EQ(AttrAt(24, 0), 0x47);  // the new line is blank in the current attribute
  EXPECT_EQ(CursorCell(), 24 * 80);
}

TEST_F(CrtTextTest, ScrollingStaysInsideTheWindow) {
  // Fills rows 0 to 5 with dots, so a scroll that reached outside the window would disturb them.
  Write(std::string(80 * 6, '.'));
  // The arguments are left, top, right and bottom, counted from 1, while the checks count from 0.
  // The window holds three rows of ten.
  crt().Window(11, 2, 20, 4);  // columns 10-19, rows 1-3
  EXPECT_EQ(CursorCell(), 80 + 10);
  // Twenty characters fill window rows 1 and 2. K to T then fill row 3 and wrap, which scrolls the
  // digits away, and U to Z go on the fresh bottom row, leaving the cursor at column 16.
  Write("1234567890ABCDEFGHIJ");
  Write(
      "KLMNOPQRST"
      "UVWXYZ");
  EXPECT_EQ(RowText(1, 10, 10), "ABCDEFGHIJ");
  EXPECT_EQ(RowText(2, 10, 10), "KLMNOPQRST");
  EXPECT_EQ(RowText(3, 10, 10), "UVWXYZ    ");
  EXPECT_EQ(RowText(1, 9, 1), ".");
  EXPECT_EQ(RowText(1, 20, 1), ".");
  EXPECT_EQ(RowText(4, 0, 80), std::string(80, '.'));
  EXPECT_EQ(CursorCell(), 3 * 80 + 16);
}

TEST_F(CrtTextTest, ClrScrClearsTheWindowAndHomesTheCursor) {
  Write("some text");
  TextBackground(4);
  TextColor(14);
  ClrScr();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; column += 13) {
      ASSERT_EQ(CharAt(row, column), ' ');
      ASSERT_EQ(AttrAt(row, column), 0x4E);
    }
  }
  EXPECT_EQ(CursorCell(), 0);
  // Columns 4 to 9 of rows 4 and 5, counted from 0. The cells just above and just right of it must
  // keep 4Eh from the full clear, and home is now the window's own corner.
  crt().Window(5, 5, 10, 6);
  // Only the background changes; foreground 14 stays, so the window clears to 1Eh.
  TextBackground(1);
  ClrScr();
  EXPECT_EQ(AttrAt(4, 4), 0x1E);
  EXPECT_EQ(AttrAt(5, 9), 0x1E);
  EXPECT_EQ(AttrAt(3, 4), 0x4E);
  EXPECT_EQ(AttrAt(4, 10), 0x4E);
  EXPECT_EQ(CursorCell(), 4 * 80 + 4);
}

TEST_F(CrtTextTest, TextModeRestoresTheStartUpAttributeAndWindow) {
  TextBackground(2);
  TextColor(12);
  crt().Window(10, 10, 20, 12);
  // This mode set goes past the console, so TextMode has to bring back text mode as well as the
  // console's own window and attribute.
  BiosSetVideoMode(0x13);
  TextMode(3);
  EXPECT_EQ(crt().text_attr(), 0x07);
  EXPECT_EQ(crt().window().bottom, 24);
  EXPECT_EQ(crt().window().right, 79);
  EXPECT_EQ(machine_.vga().MiscOutput(), 0x67);
  EXPECT_EQ(CharAt(12, 40), ' ');
  EXPECT_EQ(AttrAt(12, 40), 0x07);
  EXPECT_EQ(CursorCell(), 0);
  TextColor(10);
  Write("ok");
  EXPECT_EQ(AttrAt(0, 0), 0x0A);
}

TEST_F(CrtTextTest, StartUpAttributeIsTakenFromTheScreen) {
  machine_.vga().SetPlaneByte(1, 0, 0x1F);
  // Init picks up the attribute of the screen's top left cell, planted just above. TextMode must
  // return to this 1Fh and not to the 07h a BIOS mode set puts on the screen, nor keep the red of
  // TextColor.
  crt().Init();
  EXPECT_EQ(crt().normal_attr(), 0x1F);
  TextColor(4);
  TextMode(3);
  EXPECT_EQ(crt().text_attr(), 0x1F);
}

}  // namespace
}  // namespace pc
