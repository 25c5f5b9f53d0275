// Seeking (--from N): where watching starts. The machine always runs from power-on, so the
// state at part N is the one a full run reaches; the gate keeps the watchers (window,
// sound, recorders) away from the machine until the first frame boundary after part N
// starts, so that the first frame they see is a whole one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/observer.h"

namespace host {

class SeekGate : public pc::MachineObserver {
 public:
  // Where a watcher's audio times count from: power-on (like frame times), or the start of
  // watching (a WAV file's first sample is the first one watched).
  enum class AudioTime { kMachine, kFromStart };

  // from_part: the order of the part to start at; 0 opens the gate at power-on.
  explicit SeekGate(int from_part) : from_part_(from_part), open_(from_part == 0) {}

  int from_part() const { return from_part_; }
  bool open() const { return open_; }
  // Valid once open: the virtual time and number of the first watched frame.
  int64_t start_ps() const { return start_ps_; }
  uint64_t start_frame() const { return start_frame_; }

  // Runs once, when the gate opens (at once when it already is), inside the frame boundary
  // at which it opens; it may add watchers.
  void OnOpen(std::function<void()> callback);

  // A watcher sees, once the gate is open: the frames it wants from the first watched one,
  // the frame boundaries after that frame's start, the audio from start_ps on (a block
  // that straddles it trimmed) and the demo's events. Not owned; at most kMaxWatchers.
  void AddWatcher(pc::MachineObserver* watcher, AudioTime audio_time = AudioTime::kMachine);
  void RemoveWatcher(pc::MachineObserver* watcher);

  bool WantsFrame(int64_t start_ps, int64_t end_ps) override;
  void OnFrame(const pc::Frame& frame) override;
  void OnFrameBoundary(int64_t time_ps) override;
  void OnDemoEvent(const pc::DemoEvent& event) override;
  void OnMusicRow(const pc::MusicRow& row) override;
  void OnAudio(const pc::AudioBlock& block) override;

  static constexpr size_t kMaxWatchers = 8;

 private:
  struct Watcher {
    pc::MachineObserver* observer = nullptr;
    AudioTime audio_time = AudioTime::kMachine;
    bool wants_frame = false;  // its answer for the frame in progress
  };

  void Open(int64_t time_ps, uint64_t frame_number);

  int from_part_ = 0;
  bool open_ = false;
  bool part_started_ = false;  // the part has begun; the gate opens at the next boundary
  int64_t start_ps_ = 0;
  uint64_t start_frame_ = 0;
  uint64_t boundaries_seen_ = 0;  // = the number of the frame in progress
  std::vector<std::function<void()>> on_open_;
  std::array<Watcher, kMaxWatchers> watchers_{};
  size_t watcher_count_ = 0;
};

}  // namespace host
