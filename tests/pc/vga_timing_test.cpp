// Frame timing from the programmed registers: refresh rates and retrace windows of the
// mode families, input status 1 over a frame, its next-change answer for idle skipping,
// drift-free frame boundaries and the fallback for registers that describe no frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "pc/vga/timing.h"
#include "pc/vga/vga.h"
#include "vga_test_support.h"

namespace pc {
namespace {

using namespace vga_test;

// Runs an emulated machine and compares the frame timing it reports with times worked out from dot
// counts and the dot clock. Tests of the fixture that set a mode run to the next frame so that it
// takes effect, then step the clock forward to chosen picoseconds and read port 0x3DA there. The
// last two tests need no machine: they call the register-to-timing calculation and the per-line
// time table directly.
class VgaTimingTest : public ::testing::Test {
 protected:
  VgaTimingTest() : machine_(InstantConfig()), current_(machine_) {}
  Vga& vga() { return machine_.vga(); }
  // Runs the machine to time_ps, checks that it stopped on that exact picosecond, then reads input
  // status 1. Callers ask for ascending times, as the clock does not go back.
  uint8_t StatusAt(int64_t time_ps) {
    RunToTime(machine_, time_ps);
    EXPECT_EQ(machine_.now_ps(), time_ps);
    return In8(0x3DA);
  }
  Machine machine_;
  ScopedCurrentMachine current_;
};

struct FamilyCase {
  const char* name;
  void (*program)();
  int64_t dot_clock_hz;
  int dots_per_line, lines_per_frame, display_lines, retrace_start, retrace_end;
  double refresh_hz;
};

// Refresh is the dot clock over the dots in a frame: 25,175,000 / (800 * 449) = 70.086 Hz. Display
// and retrace values count scan lines, not pixel rows, so 320x200 and 320x400 expect the same 400.
const FamilyCase kFamilies[] = {
    {"mode 13h", [] { ProgramStandardMode(kMode13h); }, 25'175'000, 800, 449, 400, 412, 414,
     70.086},
    {"text mode 3", [] { ProgramStandardMode(kMode3); }, 28'322'000, 900, 449, 400, 412, 414,
     70.086},
    {"320x200", [] { ProgramModeX(ModeX::k320x200); }, 25'175'000, 800, 449, 400, 412, 414, 70.086},
    {"320x400", [] { ProgramModeX(ModeX::k320x400); }, 25'175'000, 800, 449, 400, 412, 414, 70.086},
    {"360x200", [] { ProgramModeX(ModeX::k360x200); }, 28'322'000, 896, 449, 400, 412, 414, 70.40},
    {"360x400", [] { ProgramModeX(ModeX::k360x400); }, 28'322'000, 896, 449, 400, 412, 414, 70.40},
    {"320x240", [] { ProgramModeX(ModeX::k320x240); }, 25'175'000, 800, 527, 480, 490, 492, 59.71},
    {"320x480", [] { ProgramModeX(ModeX::k320x480); }, 25'175'000, 800, 527, 480, 490, 492, 59.71},
    {"360x240", [] { ProgramModeX(ModeX::k360x240); }, 28'322'000, 896, 527, 480, 490, 492, 59.98},
    {"360x480", [] { ProgramModeX(ModeX::k360x480); }, 28'322'000, 896, 527, 480, 490, 492, 59.98},
};

TEST_F(VgaTimingTest, ModeFamiliesRefreshAndRetraceAsProgrammed) {
  for (const FamilyCase& c : kFamilies) {
    SCOPED_TRACE(c.name);
    c.program();
    // Timing is taken at frame start: the new values hold from the next frame.
    RunToNextFrame(machine_);
    const VgaTiming timing = vga().Timing();
    EXPECT_EQ(timing.dot_clock_hz, c.dot_clock_hz);
    EXPECT_EQ(timing.dots_per_line, c.dots_per_line);
    EXPECT_EQ(timing.lines_per_frame, c.lines_per_frame);
    EXPECT_EQ(timing.display_lines, c.display_lines);
    EXPECT_EQ(timing.retrace_start_line, c.retrace_start);
    EXPECT_EQ(timing.retrace_end_line, c.retrace_end);
    EXPECT_NEAR(timing.refresh_hz, c.refresh_hz, 0.005);

    const int64_t start_ps = vga().frame_start_ps();
    const int64_t dots = int64_t{c.dots_per_line} * c.lines_per_frame;
    // Boundaries are rounded from the first frame of the run: within 1 ps of one period.
    EXPECT_NEAR(vga().frame_end_ps() - start_ps, PeriodsToPs(dots, c.dot_clock_hz), 1);
    const int64_t retrace_start_ps =
        start_ps + PeriodsToPs(int64_t{c.retrace_start} * c.dots_per_line, c.dot_clock_hz);
    const int64_t retrace_end_ps =
        start_ps + PeriodsToPs(int64_t{c.retrace_end} * c.dots_per_line, c.dot_clock_hz);
    EXPECT_EQ(vga().retrace_start_ps(), retrace_start_ps);
    // Retrace is a half-open span: bit 3 changes exactly on the start and end times, and 1 ps
    // earlier it still has its old value.
    EXPECT_EQ(StatusAt(retrace_start_ps - 1) & 0x08, 0);
    EXPECT_EQ(StatusAt(retrace_start_ps) & 0x08, 0x08);
    EXPECT_EQ(StatusAt(retrace_end_ps - 1) & 0x08, 0x08);
    EXPECT_EQ(StatusAt(retrace_end_ps) & 0x08, 0);
    RunToNextFrame(machine_);
  }
}

TEST_F(VgaTimingTest, RetraceBeginsAbout13MsAfterLineZeroAt70Hz) {
  ProgramModeX(ModeX::k320x200);
  RunToNextFrame(machine_);
  const int64_t after_ps = vga().retrace_start_ps() - vga().frame_start_ps();
  EXPECT_NEAR(static_cast<double>(after_ps) / kPsPerMs, 13.09, 0.005);
  EXPECT_NEAR(static_cast<double>(vga().frame_end_ps() - vga().frame_start_ps()) / kPsPerMs, 14.268,
              0.001);
}

TEST_F(VgaTimingTest, InputStatusOverOneFrame) {
  ProgramModeX(ModeX::k320x400);
  RunToNextFrame(machine_);
  const int64_t start_ps = vga().frame_start_ps();
  auto at_dots = [&](int64_t dots) { return start_ps + PeriodsToPs(dots, 25'175'000); };
  struct Case {
    const char* where;
    int64_t dots;  // from line 0's start; 800 dots per line, 640 displayed
    // Bit 0 is set while nothing is displayed, beside the picture as well as below it; bit 3 is
    // set during vertical retrace, so 0x09 is both.
    uint8_t status;
  };
  // Rows are in time order, as StatusAt needs. 399 * 800 + 700 is dot 700 of the last displayed
  // line, past its 640 displayed dots, so bit 0 is set.
  const Case kCases[] = {
      {"line 0 start", 0, 0x00},
      {"line 0 last displayed dot", 639, 0x00},
      {"line 0 horizontal blank", 640, 0x01},
      {"line 1 start", 800, 0x00},
      {"line 399 displayed", 399 * 800 + 10, 0x00},
      {"line 399 blank", 399 * 800 + 700, 0x01},
      {"line 400", 400 * 800, 0x01},
      {"line 400 middle", 400 * 800 + 300, 0x01},
      {"line 412 retrace", 412 * 800, 0x09},
      {"line 413 retrace", 413 * 800 + 799, 0x09},
      {"line 414 after retrace", 414 * 800, 0x01},
      {"line 448 end", 448 * 800 + 799, 0x01},
  };
  for (const Case& c : kCases) EXPECT_EQ(StatusAt(at_dots(c.dots)), c.status) << c.where;
  EXPECT_EQ(StatusAt(vga().frame_end_ps()), 0x00) << "next frame, line 0";
}

// Walks one frame from reported change to reported change. A change reported too early fails the
// inequality, one reported too late fails the read 1 ps before it, and the total catches edges
// skipped in pairs.
TEST_F(VgaTimingTest, NextStatusChangeFindsEveryChangeAndNothingElse) {
  ProgramModeX(ModeX::k320x480);
  RunToNextFrame(machine_);
  const int64_t end_ps = vga().frame_end_ps();
  uint8_t status = In8(0x3DA);
  int changes = 0;
  int retrace_edges = 0;
  while (machine_.now_ps() < end_ps) {
    const int64_t next_ps = vga().NextInputStatusChange(machine_.now_ps());
    // The loop advances only by jumping to next_ps, so an answer no later than now would keep it
    // from ending.
    ASSERT_GT(next_ps, machine_.now_ps());
    // Just before the reported change the status still reads as before.
    if (next_ps - 1 > machine_.now_ps()) {
      ASSERT_EQ(StatusAt(next_ps - 1), status);
    }
    const uint8_t now_status = StatusAt(next_ps);
    if (next_ps < end_ps) {
      ASSERT_NE(now_status, status) << "at " << next_ps;
    }
    if ((now_status ^ status) & 0x08) ++retrace_edges;
    status = now_status;
    ++changes;
  }
  // 480 display-end edges, 479 display-start edges, retrace on and off, the frame end.
  EXPECT_EQ(changes, 480 + 479 + 2 + 1);
  EXPECT_EQ(retrace_edges, 2);
}

// A frame of 472,192 dots at 28.322 MHz is not a whole number of picoseconds. Summing rounded
// periods would let the error grow with each frame, so every boundary checked must equal the total
// dot count from base_ps, converted once.
TEST_F(VgaTimingTest, FrameBoundariesDoNotDrift) {
  ProgramModeX(ModeX::k360x480);
  RunToNextFrame(machine_);
  FrameCollector collector;
  collector.want = false;
  machine_.AddObserver(&collector);
  const int64_t base_ps = vga().frame_start_ps();
  const int64_t dots_per_frame = 896 * 527;
  constexpr int kFrames = 3000;
  RunToTime(machine_, base_ps + PeriodsToPs(kFrames * dots_per_frame, 28'322'000));
  // machine_ outlives this local collector, so it is detached before the assertion below, which
  // can leave the test early.
  machine_.RemoveObserver(&collector);
  ASSERT_EQ(collector.boundaries_ps.size(), size_t{kFrames});
  for (int k = 0; k < kFrames; k += 499) {
    EXPECT_EQ(collector.boundaries_ps[k],
              base_ps + PeriodsToPs((k + 1) * dots_per_frame, 28'322'000));
  }
  EXPECT_EQ(vga().frame_start_ps(), base_ps + PeriodsToPs(kFrames * dots_per_frame, 28'322'000));
}

TEST_F(VgaTimingTest, DegenerateRegistersFallBackTo70Hz) {
  vga().PowerOn();  // every register zero
  const VgaTiming timing = vga().Timing();
  EXPECT_EQ(timing.lines_per_frame, 449);
  EXPECT_NEAR(timing.refresh_hz, 70.086, 0.001);
  // Frames keep coming, and a retrace wait ends.
  while (!(In8(0x3DA) & 0x08)) {
  }
  EXPECT_LT(machine_.now_ps(), 15 * kPsPerMs);
}

TEST(VgaFrameTiming, ComputedFromRegisters) {
  struct Case {
    const char* name;
    uint8_t misc, sr1;
    uint8_t cr00, cr01, cr06, cr07, cr10, cr11, cr12;
    int64_t clock_hz;
    int dots_per_line, lines, display_lines, retrace_start, retrace_end;
    bool fallback;
  };
  // In mode 3, cr00 is 95, and 95 + 5 = 100 characters of 9 dots make 900. Bits in cr07 extend the
  // vertical values: cr06 gives 256 + 191 + 2 = 449 lines and cr10 gives 256 + 156 = 412. Retrace
  // ends at the next line whose low 4 bits equal those of cr11: 0xE gives 414, while 0xC, the
  // start's own, gives 428. A start of 496 lies past the total and is expected at 447.
  const Case kCases[] = {
      {"mode 3", 0x67, 0x00, 0x5F, 0x4F, 0xBF, 0x1F, 0x9C, 0x8E, 0x8F, 28'322'000, 900, 449, 400,
       412, 414, false},
      {"8-dot, halved clock", 0x63, 0x09, 0x2D, 0x27, 0xBF, 0x1F, 0x9C, 0x8E, 0x8F, 12'587'500, 400,
       449, 400, 412, 414, false},
      {"retrace end equal to start wraps 16", 0x63, 0x01, 0x5F, 0x4F, 0xBF, 0x1F, 0x9C, 0x8C, 0x8F,
       25'175'000, 800, 449, 400, 412, 428, false},
      {"retrace end across a 16-line boundary", 0x63, 0x01, 0x5F, 0x4F, 0xBF, 0x1F, 0x9E, 0x81,
       0x8F, 25'175'000, 800, 449, 400, 414, 417, false},
      {"retrace past the total", 0x63, 0x01, 0x5F, 0x4F, 0xBF, 0x1F, 0xF0, 0x82, 0x8F, 25'175'000,
       800, 449, 400, 447, 449, false},
      {"display end past the total", 0x63, 0x01, 0x5F, 0x4F, 0xBF, 0x5F, 0x9C, 0x8E, 0xFF,
       25'175'000, 800, 449, 449, 412, 414, false},
      {"all zero", 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 28'322'000, 900, 449, 400, 412, 414, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::array<uint8_t, vga::kCrtcCount> crtc{};
    crtc[0x00] = c.cr00;
    crtc[0x01] = c.cr01;
    crtc[0x06] = c.cr06;
    crtc[0x07] = c.cr07;
    crtc[0x10] = c.cr10;
    crtc[0x11] = c.cr11;
    crtc[0x12] = c.cr12;
    const vga::FrameTiming t = vga::ComputeFrameTiming(c.misc, c.sr1, crtc);
    EXPECT_EQ(t.dot_clock_hz, c.clock_hz);
    EXPECT_EQ(t.dots_per_line(), c.dots_per_line);
    EXPECT_EQ(t.lines_per_frame, c.lines);
    EXPECT_EQ(t.display_lines, c.display_lines);
    EXPECT_EQ(t.retrace_start_line, c.retrace_start);
    EXPECT_EQ(t.retrace_end_line, c.retrace_end);
    EXPECT_EQ(t.fallback, c.fallback);
  }
}

TEST(VgaLineTable, MatchesExactLineTimesAndLooksThemUp) {
  struct Case {
    int64_t clock_hz;
    int dots_per_char, chars_per_line, display_chars, lines;
  };
  // The last row is the largest frame the registers can describe: 255 + 5 characters per line, 255
  // + 1 displayed, and 1023 + 2 lines.
  const Case kCases[] = {
      {25'175'000, 8, 100, 80, 449}, {28'322'000, 9, 100, 80, 449},   {28'322'000, 8, 112, 90, 527},
      {12'587'500, 8, 50, 40, 449},  {25'175'000, 8, 260, 256, 1025},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.clock_hz << " Hz, " << c.lines << " lines");
    vga::FrameTiming timing;
    timing.dot_clock_hz = c.clock_hz;
    timing.dots_per_char = c.dots_per_char;
    timing.chars_per_line = c.chars_per_line;
    timing.display_chars = c.display_chars;
    timing.lines_per_frame = c.lines;
    auto table = std::make_unique<vga::LineTable>();
    table->Build(timing);
    const int64_t dots_per_line = timing.dots_per_line();
    // start_ps holds one entry more than there are lines: the last is the frame end, which bounds
    // the final line.
    for (int n = 0; n <= c.lines; ++n) {
      ASSERT_EQ(table->start_ps[n], PeriodsToPs(n * dots_per_line, c.clock_hz)) << n;
      if (n < c.lines) {
        ASSERT_EQ(table->display_end_ps[n],
                  PeriodsToPs(n * dots_per_line + timing.display_dots(), c.clock_hz));
        // A line owns the time from its first picosecond to the one before the next line starts,
        // so rounding may leave no gap or overlap.
        ASSERT_EQ(table->LineAt(table->start_ps[n]), n);
        ASSERT_EQ(table->LineAt(table->start_ps[n + 1] - 1), n);
      }
    }
    EXPECT_EQ(table->LineAt(table->start_ps[c.lines] + 5), c.lines);  // past the frame
  }
}

}  // namespace
}  // namespace pc
