// The timeline of a run: which parts, transitions and modules the demo went through, when,
// how many pages each part showed and keys it read, and how evenly its shows followed the
// display's retraces, gathered from the demo's own reports and the VGA's frame boundaries
// and written as JSON at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/observer.h"

namespace host {

// Frame pacing over the shows of one part or transition. A show returns at the start of a
// vertical retrace; the gap of a show is the number of retraces since the previous show of
// the same record (1: the very next retrace). The first show of a record has no gap.
struct Pacing {
  int on_next_retrace = 0;  // shows with a gap of 1
  int late = 0;             // shows that missed one or more retraces (gap of 2 or more)
  int64_t longest_gap = 0;  // in retraces; 0 with fewer than two shows
  int64_t gap_sum = 0;      // retraces spanned by all gaps: mean gap = gap_sum / gaps
  std::optional<int64_t> last_retrace;

  void AddShow(int64_t retrace);
  int gaps() const { return on_next_retrace + late; }
};

struct TransitionRecord {
  std::string name;
  int64_t start_ps = 0;
  std::optional<int64_t> end_ps;
  int shows = 0;
  Pacing pacing;
};

struct PartRecord {
  int index = 0;
  std::string name;
  int64_t start_ps = 0;
  std::optional<int64_t> end_ps;  // none when the run stopped inside the part
  int shows = 0;                  // pages shown while the part ran, transitions included
  int keys_read = 0;
  Pacing pacing;  // over every show of the part, those inside transitions included
  // Over the shows inside the part's frame loop only (none when it reported no loop): the
  // set-up shows before it and the shows of the transitions around it are left out.
  std::optional<Pacing> frame_loop;
  std::vector<TransitionRecord> transitions;
};

struct ModuleRecord {
  std::string file;
  int64_t start_ps = 0;
  bool loaded = false;
  int sample_slots = 0;  // 31 or 15: the module's layout
  int channels = 0;
};

class TimelineRecorder : public pc::MachineObserver {
 public:
  explicit TimelineRecorder(std::string_view machine_name) : machine_name_(machine_name) {}

  void OnDemoEvent(const pc::DemoEvent& event) override;
  // Every frame end: the retrace of that frame has begun, so the shows after it belong to
  // the next retrace.
  void OnFrameBoundary(int64_t time_ps) override;
  // The run is over: its virtual end and the program's exit code.
  void Finish(int64_t end_ps, int exit_code);

  const std::vector<PartRecord>& parts() const { return parts_; }
  const std::vector<ModuleRecord>& modules() const { return modules_; }
  std::string ToJson() const;

 private:
  std::string machine_name_;
  std::vector<PartRecord> parts_;
  std::vector<ModuleRecord> modules_;
  bool in_part_ = false;
  bool in_frame_loop_ = false;
  std::vector<size_t> open_transitions_;  // indices into the current part's transitions
  int64_t end_ps_ = 0;
  int exit_code_ = 0;
  int64_t frame_boundaries_ = 0;  // frames that have ended: the current retrace's number
};

}  // namespace host
