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

void LineTable::Build(const FrameTiming& timing) {
  const int64_t clock_hz = timing.dot_clock_hz;
  // n x (dots_per_line x 1 s) / clock, kept as quotient and remainder and stepped by
  // whole lines; the display end of each line is the same walk shifted by the display.
  const int64_t line_ps_x_clock = int64_t{timing.dots_per_line()} * kPsPerSecond;
  const int64_t step_q = line_ps_x_clock / clock_hz;
  const int64_t step_r = line_ps_x_clock % clock_hz;
  const int64_t display_ps_x_clock = int64_t{timing.display_dots()} * kPsPerSecond;
  int64_t start_q = 0, start_r = 0;
  int64_t end_q = display_ps_x_clock / clock_hz, end_r = display_ps_x_clock % clock_hz;
  line_count = std::min(timing.lines_per_frame, kMaxLines);
  for (int line = 0; line <= line_count; ++line) {
    start_ps[line] = start_q;
    if (line < line_count) display_end_ps[line] = end_q;
    start_q += step_q;
    start_r += step_r;
    if (start_r >= clock_hz) {
      ++start_q;
      start_r -= clock_hz;
    }
    end_q += step_q;
    end_r += step_r;
    if (end_r >= clock_hz) {
      ++end_q;
      end_r -= clock_hz;
    }
  }
  line_floor_ps = std::max<int64_t>(step_q, 1);
}

}  // namespace vga

namespace {

constexpr uint8_t kStatusDisplayDisabled = 0x01;
constexpr uint8_t kStatusVerticalRetrace = 0x08;

}  // namespace

Vga::OffsetStatus Vga::StatusAtOffset(int64_t offset_ps) const {
  const vga::FrameTiming& t = clock_.timing;
  const vga::LineTable& lines = clock_.lines;
  OffsetStatus result;
  const int64_t retrace_start_ps = lines.start_ps[t.retrace_start_line];
  const int64_t retrace_end_ps = lines.start_ps[t.retrace_end_line];
  if (offset_ps >= retrace_start_ps && offset_ps < retrace_end_ps) {
    result.status |= kStatusVerticalRetrace;
  }
  // Every candidate is a time at which a status bit really changes.
  auto consider = [&](int64_t at_offset_ps) {
    if (at_offset_ps > offset_ps)
      result.next_change_ps = std::min(result.next_change_ps, at_offset_ps);
  };
  const int line = lines.LineAt(offset_ps);
  if (line < t.display_lines) {
    const int64_t display_end_ps = lines.display_end_ps[line];
    if (offset_ps < display_end_ps) {
      consider(display_end_ps);
    } else {
      result.status |= kStatusDisplayDisabled;
      if (line + 1 < t.display_lines) consider(lines.start_ps[line + 1]);
    }
  } else {
    result.status |= kStatusDisplayDisabled;
  }
  consider(retrace_start_ps);
  consider(retrace_end_ps);
  return result;
}

Vga::StatusWindow Vga::ComputeStatus(int64_t now_ps) const {
  StatusWindow window;
  // An interrupt handler may run at a time before the frame start: it sees line 0.
  const int64_t offset_ps = std::max<int64_t>(now_ps - clock_.start_ps, 0);
  window.from_ps = clock_.start_ps + offset_ps;
  window.until_ps = frame_end_ps_;
  if (now_ps >= frame_end_ps_) {
    // The frame-end event is due and runs before anything else: vertical blank until then.
    window.status = kStatusDisplayDisabled;
    window.until_ps = now_ps + 1;
    return window;
  }
  const OffsetStatus at = StatusAtOffset(offset_ps);
  window.status = at.status;
  // The frame end is a safe bound (line 0 of the next frame enables the display again).
  if (at.next_change_ps != INT64_MAX) {
    window.until_ps = std::min(window.until_ps, clock_.start_ps + at.next_change_ps);
  }
  return window;
}

uint8_t Vga::InputStatus1(int64_t now_ps) {
  if (now_ps < status_window_.from_ps || now_ps >= status_window_.until_ps) {
    status_window_ = ComputeStatus(now_ps);
  }
  return status_window_.status;
}

int64_t Vga::NextInputStatusChange(int64_t now_ps) const {
  if (now_ps < clock_.start_ps) return clock_.start_ps;
  if (now_ps >= status_window_.from_ps && now_ps < status_window_.until_ps) {
    return status_window_.until_ps;
  }
  return ComputeStatus(now_ps).until_ps;
}

void Vga::BuildStatusChanges() {
  status_changes_.clear();
  int64_t offset_ps = 0;
  for (;;) {
    const OffsetStatus at = StatusAtOffset(offset_ps);
    status_changes_.push_back(StatusChange{offset_ps, at.status, 0});
    if (at.next_change_ps == INT64_MAX) break;
    offset_ps = at.next_change_ps;
  }
  // For the jump to a retrace edge: the next entry whose retrace bit differs, whether every
  // entry changes the status, and the shortest span between two entries.
  const size_t count = status_changes_.size();
  status_changes_regular_ = true;
  status_changes_min_span_ps_ = INT64_MAX;
  size_t edge = count;
  for (size_t i = count; i-- > 0;) {
    StatusChange& change = status_changes_[i];
    if (i + 1 < count) {
      const StatusChange& next = status_changes_[i + 1];
      if ((next.status ^ change.status) & kStatusVerticalRetrace) edge = i + 1;
      if (next.status == change.status) status_changes_regular_ = false;
      status_changes_min_span_ps_ =
          std::min(status_changes_min_span_ps_, next.offset_ps - change.offset_ps);
    }
    change.next_retrace_edge = static_cast<uint32_t>(edge);
  }
  status_changes_timing_ = clock_.timing;
  status_changes_built_ = true;
}

Vga::StatusPolls Vga::FollowStatusPolls(int64_t now_ps, uint8_t last_status, uint8_t mask,
                                        uint8_t value, int64_t read_ps, int64_t limit_ps) {
  StatusPolls polls;
  polls.now_ps = now_ps;
  polls.status = last_status;
  // Only inside the frame: before its start (a handler running early) the next change is
  // the start itself, and at its end the frame-end event comes first; the bus handles both.
  if (!CrtcAt3Dx() || now_ps < clock_.start_ps || now_ps >= frame_end_ps_ || read_ps < 0) {
    return polls;
  }
  if (!status_changes_built_ || !(status_changes_timing_ == clock_.timing)) BuildStatusChanges();
  const StatusChange* changes = status_changes_.data();
  const size_t count = status_changes_.size();
  const int64_t start_ps = clock_.start_ps;
  // Every read followed ends before the next due event and before the frame end.
  const int64_t end_ps = std::min(limit_ps, frame_end_ps_);
  // The entry in force at an offset: the first by a search, later ones forwards from the
  // last (the offsets only grow).
  size_t k =
      static_cast<size_t>(std::upper_bound(changes, changes + count, now_ps - start_ps,
                                           [](int64_t offset_ps, const StatusChange& change) {
                                             return offset_ps < change.offset_ps;
                                           }) -
                          changes);
  k = k > 0 ? k - 1 : 0;
  auto status_at = [&](int64_t at_ps) {
    const int64_t offset_ps = at_ps - start_ps;
    while (k + 1 < count && changes[k + 1].offset_ps <= offset_ps) ++k;
    return changes[k].status;
  };
  int64_t read_at_ps = now_ps;
  uint8_t status = last_status;
  if (mask == kStatusVerticalRetrace && status_changes_regular_ &&
      status_changes_min_span_ps_ > 2 * read_ps && (status & mask) != value &&
      status_at(read_at_ps) == status) {
    // A wait for a retrace edge, and every change is a real one more than two reads after
    // the one before: each change up to the edge costs exactly its pair of reads, so the
    // loop jumps to the edge, or to the last change whose pair ends before end_ps.
    const int64_t bound_ps = end_ps - start_ps - 2 * read_ps;  // a pair's change comes before
    const size_t below =
        static_cast<size_t>(std::lower_bound(changes, changes + count, bound_ps,
                                             [](const StatusChange& change, int64_t offset_ps) {
                                               return change.offset_ps < offset_ps;
                                             }) -
                            changes);
    const size_t edge = changes[k].next_retrace_edge;
    const size_t last = std::min(edge, below > 0 ? below - 1 : 0);
    if (last > k) {
      polls.reads = 2 * uint64_t{last - k};
      k = last;
      read_at_ps = start_ps + changes[last].offset_ps + 2 * read_ps;
      status = changes[last].status;
    }
  }
  while ((status & mask) != value) {
    // The skipping read: it reads the same status as the read before it and moves the clock
    // to the next change, which comes before the frame end (so the bus's next change is
    // the same time).
    if (status_at(read_at_ps) != status || k + 1 >= count) break;
    const int64_t change_ps = start_ps + changes[k + 1].offset_ps;
    const int64_t next_read_ps = change_ps + read_ps;
    if (next_read_ps + read_ps >= end_ps) break;
    // The read after it must see the change and skip nothing.
    const uint8_t seen = status_at(next_read_ps);
    if (seen == status) break;
    polls.reads += 2;
    read_at_ps = next_read_ps + read_ps;
    status = seen;
  }
  if (polls.reads > 0) {
    // What the reads leave behind: the attribute flip-flop expects an index (as it already
    // did after the read before).
    attr_.expect_data = false;
    polls.now_ps = read_at_ps;
    polls.status = status;
    polls.matched = (status & mask) == value;
  }
  return polls;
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
