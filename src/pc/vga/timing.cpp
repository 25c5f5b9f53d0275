// Frame timing from the registers, the frame clock's line arithmetic and input status 1
// (vertical retrace, display disabled) with its next change for idle skipping.
#include "pc/vga/timing.h"

#include <algorithm>

#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace pc {
namespace vga {
namespace {

// Below these the registers describe no real frame (reset values, a half-programmed
// mode); the fallback keeps a sane 70 Hz frame clock running instead.
constexpr int kMinCharsPerLine = 16;
constexpr int kMinLinesPerFrame = 64;

int Bit(uint8_t value, int bit) {
  return (value >> bit) & 1;
}

}  // namespace

FrameTiming ComputeFrameTiming(uint8_t misc, uint8_t clocking_mode,
                               const std::array<uint8_t, kCrtcCount>& crtc) {
  FrameTiming timing;
  const uint8_t overflow = crtc[kCrtcOverflow];
  const int chars_per_line = crtc[kCrtcHorizontalTotal] + 5;
  const int lines_per_frame =
      (crtc[kCrtcVerticalTotal] | Bit(overflow, 0) << 8 | Bit(overflow, 5) << 9) + 2;
  if (chars_per_line < kMinCharsPerLine || lines_per_frame < kMinLinesPerFrame) {
    timing.fallback = true;
    return timing;
  }
  timing.dot_clock_hz = ((misc >> 2) & 3) == 1 ? kDotClock28Hz : kDotClock25Hz;
  if (clocking_mode & kSeqClockHalved) timing.dot_clock_hz /= 2;
  timing.dots_per_char = (clocking_mode & kSeqClock8Dot) ? 8 : 9;
  timing.chars_per_line = chars_per_line;
  timing.display_chars = std::min(crtc[kCrtcHorizontalDisplayEnd] + 1, chars_per_line);
  timing.lines_per_frame = lines_per_frame;
  const int display_end =
      crtc[kCrtcVerticalDisplayEnd] | Bit(overflow, 1) << 8 | Bit(overflow, 6) << 9;
  timing.display_lines = std::min(display_end + 1, lines_per_frame);
  int retrace_start =
      crtc[kCrtcVerticalRetraceStart] | Bit(overflow, 2) << 8 | Bit(overflow, 7) << 9;
  // The retrace ends on the first later line whose low four bits match CR11 bits 3-0.
  int retrace_length = (crtc[kCrtcVerticalRetraceEnd] - retrace_start) & 0x0F;
  if (retrace_length == 0) retrace_length = 16;
  int retrace_end = retrace_start + retrace_length;
  if (retrace_start >= lines_per_frame) {
    // A retrace past the vertical total never comes on the monitor; a program waiting for
    // it would hang, so it is placed at the end of the frame instead.
    retrace_start = lines_per_frame - 2;
    retrace_end = lines_per_frame;
  }
  timing.retrace_start_line = retrace_start;
  timing.retrace_end_line = std::min(retrace_end, lines_per_frame);
  return timing;
}

int FrameClock::LineAtOffset(int64_t offset_ps) const {
  const int64_t dots_per_line = timing.dots_per_line();
  int64_t line = static_cast<int64_t>(static_cast<__int128>(offset_ps) * timing.dot_clock_hz /
                                      (static_cast<__int128>(dots_per_line) * kPsPerSecond));
  // Line starts are rounded down to whole picoseconds; settle the boundary cases.
  while (DotsToPs((line + 1) * dots_per_line) <= offset_ps) ++line;
  while (line > 0 && DotsToPs(line * dots_per_line) > offset_ps) --line;
  return static_cast<int>(line);
}

}  // namespace vga

namespace {

constexpr uint8_t kStatusDisplayDisabled = 0x01;
constexpr uint8_t kStatusVerticalRetrace = 0x08;

// Where a time falls in the frame: clamped to the frame start for accesses that an
// interrupt handler makes at a time before it, wrapped for times past its end.
int64_t FrameOffset(const vga::FrameClock& clock, int64_t now_ps) {
  const int64_t offset_ps = now_ps - clock.start_ps;
  if (offset_ps < 0) return 0;
  const int64_t frame_ps = clock.FramePs();
  return offset_ps < frame_ps ? offset_ps : offset_ps % frame_ps;
}

uint8_t StatusAt(const vga::FrameClock& clock, int64_t offset_ps) {
  const vga::FrameTiming& t = clock.timing;
  uint8_t status = 0;
  if (offset_ps >= clock.DotsToPs(int64_t{t.retrace_start_line} * t.dots_per_line()) &&
      offset_ps < clock.DotsToPs(int64_t{t.retrace_end_line} * t.dots_per_line())) {
    status |= kStatusVerticalRetrace;
  }
  const int line = clock.LineAtOffset(offset_ps);
  if (line >= t.display_lines ||
      offset_ps >= clock.DotsToPs(int64_t{line} * t.dots_per_line() + t.display_dots())) {
    status |= kStatusDisplayDisabled;
  }
  return status;
}

}  // namespace

uint8_t Vga::InputStatus1(int64_t now_ps) const {
  return StatusAt(clock_, FrameOffset(clock_, now_ps));
}

int64_t Vga::NextInputStatusChange(int64_t now_ps) const {
  if (now_ps < clock_.start_ps) return clock_.start_ps;
  if (now_ps >= frame_end_ps_) return frame_end_ps_;  // the frame-end event runs first
  const vga::FrameTiming& t = clock_.timing;
  const int64_t offset_ps = now_ps - clock_.start_ps;
  const int64_t dots_per_line = t.dots_per_line();
  // Every candidate below is a time at which a status bit really changes; the next
  // frame's start is a safe bound (its line 0 enables the display again).
  int64_t next_ps = frame_end_ps_;
  auto consider = [&](int64_t at_offset_ps) {
    if (at_offset_ps > offset_ps) next_ps = std::min(next_ps, clock_.start_ps + at_offset_ps);
  };
  const int line = clock_.LineAtOffset(offset_ps);
  if (line < t.display_lines) {
    const int64_t display_end_ps = clock_.DotsToPs(line * dots_per_line + t.display_dots());
    if (offset_ps < display_end_ps) {
      consider(display_end_ps);
    } else if (line + 1 < t.display_lines) {
      consider(clock_.DotsToPs((line + 1) * dots_per_line));
    }
  }
  consider(clock_.DotsToPs(int64_t{t.retrace_start_line} * dots_per_line));
  consider(clock_.DotsToPs(int64_t{t.retrace_end_line} * dots_per_line));
  return next_ps;
}

VgaTiming Vga::Timing() const {
  const vga::FrameTiming& t = clock_.timing;
  VgaTiming timing;
  timing.dot_clock_hz = t.dot_clock_hz;
  timing.dots_per_line = t.dots_per_line();
  timing.lines_per_frame = t.lines_per_frame;
  timing.display_lines = t.display_lines;
  timing.retrace_start_line = t.retrace_start_line;
  timing.retrace_end_line = t.retrace_end_line;
  timing.refresh_hz = t.refresh_hz();
  return timing;
}

}  // namespace pc
