// Frame timing from the programmed registers (dot clock, totals, display end, retrace) and
// the frame clock that turns a line number into a time and back, exactly, in integers.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "pc/time.h"
#include "pc/vga/registers.h"

namespace pc::vga {

constexpr int64_t kDotClock25Hz = 25'175'000;  // misc bits 3-2 = 00
constexpr int64_t kDotClock28Hz = 28'322'000;  // misc bits 3-2 = 01

// One frame's timing. The defaults are mode 3's: the fallback for registers that describe
// no usable frame (all zero at power-on), so frames keep coming.
struct FrameTiming {
  int64_t dot_clock_hz = kDotClock28Hz;  // after SR1's halving
  int dots_per_char = 9;
  int chars_per_line = 100;   // CR00 + 5
  int display_chars = 80;     // CR01 + 1
  int lines_per_frame = 449;  // VT + 2
  int display_lines = 400;    // VDE + 1
  int retrace_start_line = 412;
  int retrace_end_line = 414;  // first line after the retrace
  bool fallback = false;

  bool operator==(const FrameTiming&) const = default;

  int dots_per_line() const { return chars_per_line * dots_per_char; }
  int display_dots() const { return display_chars * dots_per_char; }
  int64_t dots_per_frame() const { return int64_t{dots_per_line()} * lines_per_frame; }
  // Two timings with the same dot clock and frame length give the same frame period.
  bool SamePeriodAs(const FrameTiming& other) const {
    return dot_clock_hz == other.dot_clock_hz && dots_per_frame() == other.dots_per_frame();
  }
  double refresh_hz() const {
    return static_cast<double>(dot_clock_hz) / static_cast<double>(dots_per_frame());
  }
};

FrameTiming ComputeFrameTiming(uint8_t misc, uint8_t clocking_mode,
                               const std::array<uint8_t, kCrtcCount>& crtc);

// Where each line of a frame starts, and where its displayed part ends, as offsets from
// the frame start: line n starts n x dots_per_line dot clocks in, rounded down to whole
// picoseconds, so no error accumulates over a frame. Built once per timing change with
// integer steps, so the status port and the beam catch-up never divide.
struct LineTable {
  static constexpr int kMaxLines = 1025;          // VT + 2 with VT at its 10-bit maximum
  std::array<int64_t, kMaxLines + 1> start_ps{};  // [lines_per_frame] = the frame length
  std::array<int64_t, kMaxLines> display_end_ps{};
  int64_t line_floor_ps = 1;  // the shortest line, for the first guess of a lookup
  int line_count = 0;

  void Build(const FrameTiming& timing);
  // The line whose scan started at or before offset_ps (0 <= offset); line_count once the
  // frame is over.
  int LineAt(int64_t offset_ps) const {
    int line = static_cast<int>(std::min<int64_t>(offset_ps / line_floor_ps, line_count));
    while (line > 0 && start_ps[line] > offset_ps) --line;
    return line;
  }
};

// A frame in time: its start and timing, and the line table of that timing.
struct FrameClock {
  int64_t start_ps = 0;
  FrameTiming timing;
  LineTable lines;

  FrameClock() { lines.Build(timing); }
  void SetTiming(const FrameTiming& new_timing) {
    const bool same = new_timing.dot_clock_hz == timing.dot_clock_hz &&
                      new_timing.dots_per_line() == timing.dots_per_line() &&
                      new_timing.display_dots() == timing.display_dots() &&
                      new_timing.lines_per_frame == timing.lines_per_frame;
    timing = new_timing;
    if (!same) lines.Build(timing);
  }
  int64_t DotsToPs(int64_t dots) const { return PeriodsToPs(dots, timing.dot_clock_hz); }
  int64_t LineStartPs(int line) const { return start_ps + lines.start_ps[line]; }
  int64_t FramePs() const { return lines.start_ps[timing.lines_per_frame]; }
  // The line whose scan started at or before offset_ps after the frame start (offset >= 0).
  int LineAtOffset(int64_t offset_ps) const { return lines.LineAt(offset_ps); }
};

}  // namespace pc::vga
