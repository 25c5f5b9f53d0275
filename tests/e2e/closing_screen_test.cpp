// The whole program on a virtual PC: start-up, the part sequence, the closing text screen
// as it stands in video memory, the keyboard rule and the fatal-error path.
#include <gtest/gtest.h>

#include <string>

#include "driver/demo_driver.h"
#include "modex/modex.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/observer.h"
#include "pc/services.h"
#include "pc/vga/vga.h"

namespace {

constexpr int kColumns = 80;

struct Cell {
  uint8_t character;
  uint8_t attribute;
};

// Text mode keeps cell n's character in plane 0 and its attribute in plane 1, at 2n.
Cell CellAt(pc::Machine& machine, int row, int column) {
  const uint16_t address = static_cast<uint16_t>(2 * ((row - 1) * kColumns + (column - 1)));
  return {machine.vga().PlaneByte(0, address), machine.vga().PlaneByte(1, address)};
}

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() : machine_(pc::MachineConfig{}) {}
  pc::Machine machine_;
};

TEST_F(ProgramTest, EndsWithTheClosingScreenAndExitCodeZero) {
  ASSERT_EQ(driver::RunProgram(machine_), 0);
  // Text mode: odd/even addressing at B800, the 9-dot mode 3 clock.
  EXPECT_EQ(machine_.vga().Graphics(6) & 0x0C, 0x0C);
  EXPECT_EQ(machine_.vga().Sequencer(1) & 0x01, 0x00);

  const uint8_t kGrey = 0x07, kGreen = 0x0A;
  for (int column = 1; column <= kColumns; ++column) {
    for (int row : {1, 2, 3, 15, 16, 25}) {
      EXPECT_EQ(CellAt(machine_, row, column).character, ' ') << row << "," << column;
    }
  }
  // Rows 4-9: the banner in green, block characters only, letters within columns 10-69.
  int inked = 0;
  for (int row = 4; row <= 11; ++row) {
    const int first = row <= 9 ? 1 : 4, last = row <= 9 ? 76 : 75;
    for (int column = first; column <= last; ++column) {
      const Cell cell = CellAt(machine_, row, column);
      EXPECT_EQ(cell.attribute, kGreen) << row << "," << column;
      const bool allowed =
          row <= 9 ? (cell.character == 0x20 || cell.character == 0xDB || cell.character == 0xDC ||
                      cell.character == 0xDF || cell.character == 0xDE)
                   : (cell.character == 0x20 || cell.character == 0xDB);
      EXPECT_TRUE(allowed) << row << "," << column << ": " << int{cell.character};
      if (cell.character != 0x20) {
        ++inked;
        EXPECT_GE(column, 10);
        EXPECT_LE(column, 69);
      }
    }
  }
  EXPECT_GT(inked, 150);
  // The frame: marks, bars and corners in grey.
  struct Mark {
    int row, column;
    uint8_t character;
  };
  const Mark kMarks[] = {{10, 3, '.'},   {10, 76, '.'},  {11, 3, ':'},  {11, 76, ':'},
                         {12, 3, 0x7C},  {12, 76, 0x7C}, {13, 3, 0xB3}, {13, 76, 0xB3},
                         {14, 3, 0xC0},  {14, 76, 0xD9}, {14, 4, 0xC4}, {14, 5, '-'},
                         {14, 74, 0xC4}, {14, 75, '-'}};
  for (const Mark& mark : kMarks) {
    const Cell cell = CellAt(machine_, mark.row, mark.column);
    EXPECT_EQ(cell.character, mark.character) << mark.row << "," << mark.column;
    EXPECT_EQ(cell.attribute, kGrey) << mark.row << "," << mark.column;
  }
  for (int column = 4; column <= 75; ++column) {
    EXPECT_EQ(CellAt(machine_, 12, column).character, ' ');
  }
  // The note fills columns 6-73 exactly, framed by two spaces on each side.
  EXPECT_EQ(CellAt(machine_, 13, 4).character, ' ');
  EXPECT_EQ(CellAt(machine_, 13, 5).character, ' ');
  EXPECT_NE(CellAt(machine_, 13, 6).character, ' ');
  EXPECT_NE(CellAt(machine_, 13, 73).character, ' ');
  EXPECT_EQ(CellAt(machine_, 13, 74).character, ' ');
  EXPECT_EQ(CellAt(machine_, 13, 75).character, ' ');
  // The cursor waits at the start of row 16, after fifteen line ends.
  const int cursor = machine_.vga().Crtc(0x0E) << 8 | machine_.vga().Crtc(0x0F);
  EXPECT_EQ(cursor, 15 * kColumns);
}

// When the last part of the sequence starts and ends.
class LastPartTimes : public pc::MachineObserver {
 public:
  void OnDemoEvent(const pc::DemoEvent& event) override {
    if (event.kind == pc::DemoEventKind::kPartStart) start_ps = event.time_ps;
    if (event.kind == pc::DemoEventKind::kPartEnd) end_ps = event.time_ps;
  }
  int64_t start_ps = 0;
  int64_t end_ps = 0;
};

TEST_F(ProgramTest, ClosingTakesTheMusicFadeAndTheDelay) {
  // After the last part: the closing screen, the music fade-out (about a second) and the
  // 1,000 ms delay.
  LastPartTimes times;
  machine_.AddObserver(&times);
  ASSERT_EQ(driver::RunProgram(machine_), 0);
  machine_.RemoveObserver(&times);
  EXPECT_GE(machine_.now_ps() - times.end_ps, 2000 * pc::kPsPerMs);
  EXPECT_LT(machine_.now_ps() - times.end_ps, 2300 * pc::kPsPerMs);
  // The timer is the BIOS's again and still counting.
  pc::ScopedCurrentMachine current(machine_);
  const uint32_t ticks = pc::BiosTickCount();
  machine_.Delay(pc::kPsPerSecond);
  EXPECT_NEAR(static_cast<double>(pc::BiosTickCount() - ticks), 18.2, 1.0);
}

TEST_F(ProgramTest, KeysTypedDuringTheLastPartStayInTheBuffer) {
  // A first run finds when the last part plays; the second types three keys into it.
  LastPartTimes times;
  {
    pc::Machine probe(pc::MachineConfig{});
    probe.AddObserver(&times);
    ASSERT_EQ(driver::RunProgram(probe), 0);
    probe.RemoveObserver(&times);
  }
  ASSERT_GT(times.end_ps, times.start_ps);
  const int64_t typed_ps = times.start_ps + pc::kPsPerMs * 500;
  machine_.ScheduleKey(typed_ps, 'x', 0x2D);
  machine_.ScheduleKey(typed_ps + pc::kPsPerMs * 10, 'y', 0x15);
  machine_.ScheduleKey(typed_ps + pc::kPsPerMs * 20, 0, 0x48);  // an extended key (up arrow)
  ASSERT_EQ(driver::RunProgram(machine_), 0);
  // The last part reads one key; nothing drains the rest.
  EXPECT_EQ(machine_.keyboard().size(), 2u);
}

void DrainThenCount() {
  DrainKeys();
  pc::DosExit(static_cast<int>(pc::CurrentMachine()->keyboard().size()) + 40);
}

TEST_F(ProgramTest, DrainKeysEmptiesTheBufferWithoutWaiting) {
  for (char key : std::string("abc")) machine_.keyboard().Push(static_cast<uint8_t>(key), 0x1E);
  machine_.keyboard().Push(0, 0x4B);  // an extended key: two codes through ReadKey
  const int64_t before = machine_.now_ps();
  EXPECT_EQ(driver::RunProgram(machine_, DrainThenCount), 40);
  EXPECT_LT(machine_.now_ps() - before, pc::kPsPerMs);
}

void FailingStartUp() {
  // A mode set with one page too many is rejected, as any invalid arguments are.
  if (!MxSetMode(0, 320, 200, 5)) FatalError("Unable to go into Mode-X");
}

TEST_F(ProgramTest, FatalErrorEndsInTextModeWithTheMessage) {
  EXPECT_EQ(driver::RunProgram(machine_, FailingStartUp), 0);
  EXPECT_EQ(machine_.vga().Graphics(6) & 0x0C, 0x0C);
  const std::string expected = "Unable to go into Mode-X";
  for (size_t i = 0; i < expected.size(); ++i) {
    const Cell cell = CellAt(machine_, 1, static_cast<int>(i) + 1);
    EXPECT_EQ(cell.character, static_cast<uint8_t>(expected[i])) << i;
    EXPECT_EQ(cell.attribute, 0x07);
  }
  // The line end moved the cursor to the next row.
  const int cursor = machine_.vga().Crtc(0x0E) << 8 | machine_.vga().Crtc(0x0F);
  EXPECT_EQ(cursor, kColumns);
}

}  // namespace
