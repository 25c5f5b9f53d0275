// The estimate, the line's layout, and its redraw a few times a second of real time (the
// frame boundaries come far more often on a fast host; each only reads the clock).
#include "host/session/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <fstream>
#include <string>

#include "driver/part_sequence.h"
#include "host/session/seek.h"
#include "pc/time.h"

namespace host {
namespace {

constexpr size_t kDefaultWidth = 80;
// The new speed's share in the smoothed one at each redraw.
constexpr double kSpeedSmoothing = 0.3;

size_t TerminalWidth(std::FILE* out) {
  winsize size{};
  if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultWidth;
}

std::string FormatRealSeconds(double seconds) {
  const auto whole = static_cast<int64_t>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64, whole / 60, whole % 60);
  return text;
}

}  // namespace

std::optional<int64_t> KnownShowLengthPs(const std::filesystem::path& directory,
                                         pc::CostProfileId profile, bool keys_scripted) {
  if (keys_scripted) return std::nullopt;
  std::ifstream in(directory / kShowLengthsFileName);
  std::string name;
  double seconds = 0;
  while (in >> name >> seconds) {
    if (name == pc::GetCostProfile(profile).name && seconds > 0) {
      return static_cast<int64_t>(seconds * 1e6 + 0.5) * pc::kPsPerUs;
    }
  }
  return std::nullopt;
}

void ShowEstimate::PartStarted(int, int64_t time_ps) {
  in_part_ = true;
  current_start_ps_ = time_ps;
}

void ShowEstimate::PartEnded(int order, int64_t time_ps) {
  in_part_ = false;
  parts_ended_ = std::max(parts_ended_, order);
  last_end_ps_ = time_ps;
}

int64_t ShowEstimate::ExpectedEndPs(int64_t now_ps) const {
  if (until_ps_) return show_length_ps_ ? std::min(*until_ps_, *show_length_ps_) : *until_ps_;
  // A table that no longer matches the program (a stale build) only makes the share stop
  // short of 100 until the end.
  if (show_length_ps_) return std::max(*show_length_ps_, now_ps);
  // Start-up belongs to the first part's share; the closing screen to the last one's.
  const int64_t mean_ps = parts_ended_ > 0 ? last_end_ps_ / parts_ended_ : kFirstGuessPartPs;
  const int remaining = std::max(0, part_count_ - parts_ended_ - (in_part_ ? 1 : 0));
  int64_t end_ps = last_end_ps_ + static_cast<int64_t>(remaining) * mean_ps;
  if (in_part_) end_ps += std::max(mean_ps, now_ps - current_start_ps_);
  return std::max(end_ps, now_ps);
}

double ShowEstimate::Percent(int64_t now_ps) const {
  const int64_t end_ps = ExpectedEndPs(now_ps);
  if (end_ps <= 0) return 0;
  return std::min(99.9, 100.0 * static_cast<double>(now_ps) / static_cast<double>(end_ps));
}

std::string FormatClock(int64_t time_ps) {
  const int64_t tenths = time_ps / (pc::kPsPerSecond / 10);
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ".%" PRId64, tenths / 600,
                tenths / 10 % 60, tenths % 10);
  return text;
}

std::string FormatProgress(const ProgressView& view, size_t width) {
  std::string line;
  char buffer[160];
  if (view.seeking) {
    std::snprintf(buffer, sizeof buffer, "seeking to part %d  ", view.seek_part);
    line += buffer;
  }
  if (view.part_order > 0) {
    std::snprintf(buffer, sizeof buffer, "[%d/%d] %s  ", view.part_order, view.part_count,
                  view.part_name.c_str());
    line += buffer;
  }
  line += FormatClock(view.virtual_ps);
  line += view.exact ? " of " : " of ~";
  line += FormatClock(view.expected_end_ps);
  std::snprintf(buffer, sizeof buffer, " (%s%.0f%%)", view.exact ? "" : "~", view.percent);
  line += buffer;
  if (view.speed > 0) {
    std::snprintf(buffer, sizeof buffer, "  %.1fx real time", view.speed);
    line += buffer;
  }
  if (view.left_s) line += "  " + FormatRealSeconds(*view.left_s) + " left";
  if (width > 0 && line.size() >= width) line.resize(width - 1);
  return line;
}

ProgressLine::ProgressLine(std::FILE* out, const SeekGate* gate, std::optional<int64_t> until_ps,
                           Clock::duration redraw_interval, std::optional<int64_t> show_length_ps)
    : out_(out),
      redraw_interval_(redraw_interval),
      gate_(gate),
      estimate_(static_cast<int>(PartSequence().size()), until_ps, show_length_ps),
      part_count_(static_cast<int>(PartSequence().size())),
      started_(Clock::now()),
      next_draw_(started_),
      last_draw_(started_) {}

void ProgressLine::OnDemoEvent(const pc::DemoEvent& event) {
  if (event.kind == pc::DemoEventKind::kPartStart) {
    estimate_.PartStarted(event.index, event.time_ps);
    part_order_ = event.index;
    part_name_ = std::string(event.name);
  } else if (event.kind == pc::DemoEventKind::kPartEnd) {
    estimate_.PartEnded(event.index, event.time_ps);
  }
}

void ProgressLine::OnFrameBoundary(int64_t time_ps) {
  if (failed_) return;
  const Clock::time_point now = Clock::now();
  if (now < next_draw_) return;
  next_draw_ = now + redraw_interval_;
  Draw(time_ps, now);
}

void ProgressLine::Draw(int64_t time_ps, Clock::time_point now) {
  // The speed over the last redraw interval; the first draw has none yet (the time before
  // it went into start-up, not into the run).
  const double real_s = std::chrono::duration<double>(now - last_draw_).count();
  if (drawn_ && real_s > 0) {
    const double speed = static_cast<double>(time_ps - last_draw_ps_) /
                         static_cast<double>(pc::kPsPerSecond) / real_s;
    speed_ = speed_ == 0 ? speed : speed_ + kSpeedSmoothing * (speed - speed_);
  }
  last_draw_ = now;
  last_draw_ps_ = time_ps;

  ProgressView view;
  view.seeking = gate_ != nullptr && !gate_->open();
  view.seek_part = gate_ != nullptr ? gate_->from_part() : 0;
  view.part_order = part_order_;
  view.part_count = part_count_;
  view.part_name = part_name_;
  view.virtual_ps = time_ps;
  view.expected_end_ps = estimate_.ExpectedEndPs(time_ps);
  shown_percent_ = std::max(shown_percent_, estimate_.Percent(time_ps));
  view.percent = shown_percent_;
  view.exact = estimate_.exact();
  view.speed = speed_;
  if (speed_ > 0) {
    view.left_s = static_cast<double>(view.expected_end_ps - time_ps) /
                  static_cast<double>(pc::kPsPerSecond) / speed_;
  }
  const std::string line = "\r" + FormatProgress(view, TerminalWidth(out_)) + "\033[K";
  Write(line.c_str());
  drawn_ = !failed_;
}

void ProgressLine::Write(const char* text) {
  // A terminal that has gone away fails every write (EIO after a hang-up, EPIPE for a
  // closed pipe); one failure is enough to stop trying.
  if (std::fputs(text, out_) < 0 || std::fflush(out_) != 0) {
    failed_ = true;
    std::clearerr(out_);
  }
}

void ProgressLine::Finish() {
  if (!drawn_ || failed_) return;
  Write("\r\033[K");
  drawn_ = false;
}

}  // namespace host
