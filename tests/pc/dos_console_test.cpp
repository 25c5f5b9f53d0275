// DOS standard output through the BIOS teletype, program exit and the time of day.
#include <gtest/gtest.h>

#include <string>

#include "pc/bios/bios.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace pc {
namespace {

// The machine is declared before the scope that makes it current, so it is built first and
// destroyed last. The free DOS and BIOS functions act on the current machine.
class DosConsoleTest : public ::testing::Test {
 protected:
  DosConsoleTest() : machine_(MachineConfig{}), current_(machine_) {}
  uint8_t CharAt(int row, int column) {
    return machine_.vga().PlaneByte(0, static_cast<uint16_t>((row * 80 + column) * 2));
  }
  uint8_t AttrAt(int row, int column) {
    return machine_.vga().PlaneByte(1, static_cast<uint16_t>((row * 80 + column) * 2));
  }
  std::string RowText(int row, int columns) {
    std::string text;
    for (int column = 0; column < columns; ++column) text += static_cast<char>(CharAt(row, column));
    return text;
  }
  uint16_t CursorCell() {
    return static_cast<uint16_t>(machine_.vga().Crtc(0x0E) << 8 | machine_.vga().Crtc(0x0F));
  }
  Machine machine_;
  ScopedCurrentMachine current_;
};

TEST_F(DosConsoleTest, StdoutWritesAtTheCursorKeepingAttributes) {
  machine_.vga().SetPlaneByte(1, 2, 0x1E);  // cell (0, 1) in yellow on blue
  // CR and LF lead to row 1, the backspace steps from column 2 to 1 without erasing, 'C' replaces
  // 'B', and the bell prints nothing and leaves the cursor at column 2.
  DosWriteStdout("Hi!\r\nAB\bC\a");
  EXPECT_EQ(RowText(0, 4), "Hi! ");
  EXPECT_EQ(RowText(1, 3), "AC ");
  EXPECT_EQ(AttrAt(0, 0), 0x07);
  EXPECT_EQ(AttrAt(0, 1), 0x1E);
  EXPECT_EQ(CursorCell(), 80 + 2);
  // The cursor is kept twice, in the CRTC and in the BIOS data, and output has to move both
  // together.
  EXPECT_EQ(machine_.bios().data().cursor_row, 1);
  EXPECT_EQ(machine_.bios().data().cursor_column, 2);
}

TEST_F(DosConsoleTest, StdoutWrapsAndScrollsAtTheBottom) {
  DosWriteStdout("top line\r\n");
  BiosSetCursor(24, 0);
  // The new line takes the attribute of the cell under the cursor when the line feed comes.
  machine_.vga().SetPlaneByte(1, 24 * 160 + 6 * 2, 0x4F);
  // Six letters put the cursor on column 6 of the bottom row, the cell given 4Fh above. The line
  // feed scrolls, and the whole new row takes that attribute, from column 0 to 79.
  DosWriteStdout("bottom\n");
  EXPECT_EQ(RowText(0, 8), std::string(8, ' '));  // "top line" scrolled off
  EXPECT_EQ(RowText(23, 6), "bottom");
  EXPECT_EQ(AttrAt(24, 0), 0x4F);
  EXPECT_EQ(AttrAt(24, 79), 0x4F);
  EXPECT_EQ(CharAt(24, 0), ' ');
  EXPECT_EQ(machine_.bios().data().cursor_row, 24);
  EXPECT_EQ(machine_.bios().data().cursor_column, 6);  // LF alone keeps the column

  // Wrapping scrolls just as a line feed does: the full row of 'x' moves up to row 23 and 'y'
  // starts the new bottom row.
  BiosSetCursor(24, 0);
  DosWriteStdout(std::string(80, 'x') + "y");
  EXPECT_EQ(RowText(23, 80), std::string(80, 'x'));
  EXPECT_EQ(CharAt(24, 0), 'y');
  EXPECT_EQ(CursorCell(), 24 * 80 + 1);
}

TEST_F(DosConsoleTest, TabsAdvanceToTheNextEighthColumn) {
  // The 'a' is at column 0, the first tab leads to 8 for 'b', and the two tabs after it lead from
  // 9 to 16 and on to 24 for 'c'.
  DosWriteStdout("a\tb\t\tc");
  EXPECT_EQ(RowText(0, 25), "a       b               c");
  EXPECT_EQ(CursorCell(), 25);
}

TEST_F(DosConsoleTest, ExitThrowsProgramExit) {
  for (int code : {0, 1, 255}) {
    try {
      DosExit(code);
      // Reached only when DosExit comes back. The exit code travels in the exception, so the
      // caller of a program has to catch ProgramExit to learn it.
      FAIL() << "DosExit returned";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.exit_code, code);
    }
  }
}

TEST(DosTimeTest, TimeFromTicks) {
  struct Case {
    uint32_t ticks;
    DosTime time;
  };
  const Case kCases[] = {
      {0, {0, 0, 0, 0}},          {1, {0, 0, 0, 5}},
      {18, {0, 0, 0, 98}},        {19, {0, 0, 1, 4}},
      {65543, {0, 59, 59, 97}},   {786521, {11, 59, 59, 98}},
      {824682, {12, 34, 55, 98}}, {Bios::kTicksPerDay - 1, {23, 59, 59, 79}},
  };
  // A tick lasts 65536/1193182 s, about 54.9 ms, and fractions of a hundredth are cut off, not
  // rounded: 18 ticks are 0.9887 s and read as 98, and 19 are 1.0436 s and read as 1.04.
  for (const Case& c : kCases) {
    const DosTime time = Dos::TimeFromTicks(c.ticks);
    EXPECT_EQ(time.hour, c.time.hour) << c.ticks;
    EXPECT_EQ(time.minute, c.time.minute) << c.ticks;
    EXPECT_EQ(time.second, c.time.second) << c.ticks;
    EXPECT_EQ(time.hundredths, c.time.hundredths) << c.ticks;
  }
}

TEST(DosTimeTest, GetTimeFollowsTheTicks) {
  MachineConfig config;
  config.time_of_day_s = 45296;  // 12:34:56
  Machine machine(config);
  ScopedCurrentMachine current(machine);
  DosTime time = DosGetTime();
  EXPECT_EQ(time.hour, 12);
  EXPECT_EQ(time.minute, 34);
  // The clock counts whole ticks. The last tick before 12:34:56 is number 824682, which is
  // 12:34:55.98, so the second reads 55.
  EXPECT_EQ(time.second, 55);
  machine.Delay(2 * kPsPerSecond);
  time = DosGetTime();
  // Two seconds are a little over 36 ticks, which takes 55.98 to about 57.96.
  EXPECT_EQ(time.second, 57);
}

}  // namespace
}  // namespace pc
