// The progress line on the terminal while a run records or runs headless: the part, the
// virtual time, how far through the show, the speed against real time and the time left.
// The show's length per cost profile is measured by the build (a headless run of each,
// written to quirn-lengths.txt beside the program) and exact for a run without scripted
// keys. Without that table it is estimated from the part table: the parts not yet finished
// are expected to last as long as the finished ones did on average (a first guess before
// any has finished). With --until the run's length is known and the percentage is exact.
// The share shown never goes backwards.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "pc/cost_profile.h"
#include "pc/observer.h"

namespace host {

class SeekGate;

// The table's file name, beside the program.
inline constexpr const char* kShowLengthsFileName = "quirn-lengths.txt";
// The show's virtual length for profile from directory's table ("486 216.403379" lines of
// profile name and seconds), when there is one and no keys are scripted (a key ends a part
// early).
std::optional<int64_t> KnownShowLengthPs(const std::filesystem::path& directory,
                                         pc::CostProfileId profile, bool keys_scripted);

class ShowEstimate {
 public:
  // Used for every part until the first one has finished.
  static constexpr int64_t kFirstGuessPartPs = 17 * 1'000'000'000'000LL;

  ShowEstimate(int part_count, std::optional<int64_t> until_ps,
               std::optional<int64_t> show_length_ps = std::nullopt)
      : part_count_(part_count), until_ps_(until_ps), show_length_ps_(show_length_ps) {}

  void PartStarted(int order, int64_t time_ps);
  void PartEnded(int order, int64_t time_ps);
  // The virtual time at which the run is expected to end, seen at now_ps.
  int64_t ExpectedEndPs(int64_t now_ps) const;
  // 0..100; below 100 until the run has ended.
  double Percent(int64_t now_ps) const;
  bool exact() const { return until_ps_.has_value() || show_length_ps_.has_value(); }

 private:
  int part_count_ = 0;
  std::optional<int64_t> until_ps_;
  std::optional<int64_t> show_length_ps_;
  int parts_ended_ = 0;
  int64_t last_end_ps_ = 0;  // end of the newest finished part
  int64_t current_start_ps_ = 0;
  bool in_part_ = false;
};

// What the line shows, as plain values.
struct ProgressView {
  bool seeking = false;
  int seek_part = 0;
  int part_order = 0;  // 0 before the first part
  int part_count = 0;
  std::string part_name;
  int64_t virtual_ps = 0;
  int64_t expected_end_ps = 0;
  double percent = 0;
  bool exact = false;
  double speed = 0;              // virtual seconds per real second; 0 while unknown
  std::optional<double> left_s;  // real seconds left
};

// The line's text, without the carriage return, at most width characters.
std::string FormatProgress(const ProgressView& view, size_t width);
// Virtual time as M:SS.s.
std::string FormatClock(int64_t time_ps);

class ProgressLine : public pc::MachineObserver {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kRedrawInterval = std::chrono::milliseconds(250);

  // out: a terminal. gate may be null (no seeking). A terminal that goes away (a write
  // fails: EIO, EPIPE) gets nothing more; the run goes on.
  ProgressLine(std::FILE* out, const SeekGate* gate, std::optional<int64_t> until_ps,
               Clock::duration redraw_interval = kRedrawInterval,
               std::optional<int64_t> show_length_ps = std::nullopt);

  void OnFrameBoundary(int64_t time_ps) override;
  void OnDemoEvent(const pc::DemoEvent& event) override;
  // The run is over: the line is cleared so that what follows starts on a clean line.
  void Finish();
  // A write to the terminal failed; nothing is written after it.
  bool failed() const { return failed_; }

 private:
  void Draw(int64_t time_ps, Clock::time_point now);
  // Writes text and flushes it; remembers a failure.
  void Write(const char* text);

  std::FILE* out_;
  Clock::duration redraw_interval_;
  const SeekGate* gate_;
  ShowEstimate estimate_;
  int part_count_ = 0;
  int part_order_ = 0;
  std::string part_name_;
  Clock::time_point started_;
  Clock::time_point next_draw_;
  // The speed from the last redraw to this one, smoothed.
  Clock::time_point last_draw_;
  int64_t last_draw_ps_ = 0;
  double speed_ = 0;
  double shown_percent_ = 0;  // the share never goes backwards
  bool drawn_ = false;
  bool failed_ = false;
};

}  // namespace host
