// The timeline of a run: which parts, transitions and modules the demo went through, when,
// and how many pages each part showed and keys it read, gathered from the demo's own
// reports and written as JSON at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/observer.h"

namespace host {

struct TransitionRecord {
  std::string name;
  int64_t start_ps = 0;
  std::optional<int64_t> end_ps;
  int shows = 0;
};

struct PartRecord {
  int index = 0;
  std::string name;
  int64_t start_ps = 0;
  std::optional<int64_t> end_ps;  // none when the run stopped inside the part
  int shows = 0;                  // pages shown while the part ran, transitions included
  int keys_read = 0;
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
  std::vector<size_t> open_transitions_;  // indices into the current part's transitions
  int64_t end_ps_ = 0;
  int exit_code_ = 0;
};

}  // namespace host
