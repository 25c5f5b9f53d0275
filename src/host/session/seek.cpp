// The seek gate: counts the frame boundaries, opens at the first one after the chosen part
// starts, and from then on hands the machine's frames, boundaries, audio and events to its
// watchers.
#include "host/session/seek.h"

#include <algorithm>

#include "pc/time.h"

namespace host {

void SeekGate::OnOpen(std::function<void()> callback) {
  if (open_) {
    callback();
    return;
  }
  on_open_.push_back(std::move(callback));
}

void SeekGate::AddWatcher(pc::MachineObserver* watcher, AudioTime audio_time) {
  if (watcher_count_ == kMaxWatchers) return;
  watchers_[watcher_count_++] = Watcher{watcher, audio_time, false};
}

void SeekGate::RemoveWatcher(pc::MachineObserver* watcher) {
  auto end = watchers_.begin() + static_cast<std::ptrdiff_t>(watcher_count_);
  auto it = std::remove_if(watchers_.begin(), end,
                           [watcher](const Watcher& w) { return w.observer == watcher; });
  watcher_count_ = static_cast<size_t>(it - watchers_.begin());
}

void SeekGate::Open(int64_t time_ps, uint64_t frame_number) {
  open_ = true;
  start_ps_ = time_ps;
  start_frame_ = frame_number;
  std::vector<std::function<void()>> callbacks;
  callbacks.swap(on_open_);
  for (const std::function<void()>& callback : callbacks) callback();
}

bool SeekGate::WantsFrame(int64_t start_ps, int64_t end_ps) {
  bool any = false;
  for (size_t i = 0; i < watcher_count_; ++i) {
    Watcher& watcher = watchers_[i];
    watcher.wants_frame = open_ && watcher.observer->WantsFrame(start_ps, end_ps);
    any = any || watcher.wants_frame;
  }
  return any;
}

void SeekGate::OnFrame(const pc::Frame& frame) {
  for (size_t i = 0; i < watcher_count_; ++i) {
    if (watchers_[i].wants_frame) watchers_[i].observer->OnFrame(frame);
  }
}

void SeekGate::OnFrameBoundary(int64_t time_ps) {
  ++boundaries_seen_;
  if (!open_) {
    if (part_started_) Open(time_ps, boundaries_seen_);
    // The opening boundary is where watching starts, not one the watchers pass.
    return;
  }
  for (size_t i = 0; i < watcher_count_; ++i) watchers_[i].observer->OnFrameBoundary(time_ps);
}

void SeekGate::OnDemoEvent(const pc::DemoEvent& event) {
  if (!open_ && event.kind == pc::DemoEventKind::kPartStart && event.index == from_part_) {
    part_started_ = true;
  }
  if (!open_) return;
  for (size_t i = 0; i < watcher_count_; ++i) watchers_[i].observer->OnDemoEvent(event);
}

void SeekGate::OnMusicRow(const pc::MusicRow& row) {
  if (!open_) return;
  for (size_t i = 0; i < watcher_count_; ++i) watchers_[i].observer->OnMusicRow(row);
}

void SeekGate::OnAudio(const pc::AudioBlock& block) {
  if (!open_ || block.rate_hz <= 0 || block.frame_count == 0) return;
  pc::AudioBlock watched = block;
  if (block.start_ps < start_ps_) {
    // Only the samples at or after the start are watched: the first is the one whose time
    // start + k / rate reaches start_ps.
    const __int128 behind_ps = start_ps_ - block.start_ps;
    const auto skip =
        static_cast<size_t>((behind_ps * block.rate_hz + pc::kPsPerSecond - 1) / pc::kPsPerSecond);
    if (skip >= block.frame_count) return;
    watched.samples += skip * 2;
    watched.frame_count -= skip;
    watched.start_ps = block.start_ps + static_cast<int64_t>(static_cast<__int128>(skip) *
                                                             pc::kPsPerSecond / block.rate_hz);
  }
  pc::AudioBlock shifted = watched;
  shifted.start_ps = std::max<int64_t>(0, watched.start_ps - start_ps_);
  for (size_t i = 0; i < watcher_count_; ++i) {
    const Watcher& watcher = watchers_[i];
    watcher.observer->OnAudio(watcher.audio_time == AudioTime::kMachine ? watched : shifted);
  }
}

}  // namespace host
