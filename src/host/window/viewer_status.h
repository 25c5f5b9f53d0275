// What the window shows about the show besides its picture: the part, the virtual time, the
// music's position with the playing pattern and per-channel levels, and the pacing. Filled
// on the machine thread from what the machine reports (frame boundaries, the demo's events,
// the player's rows), handed to the main thread through a triple buffer; the title and the
// on-screen display are made from it there.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/observer.h"

namespace host {

struct ViewerStatus {
  int part_order = 0;  // 0 before the first part starts
  std::array<char, 32> part_name{};
  int64_t time_ps = 0;
  uint64_t frames_rendered = 0;  // handed to the window since watching began
  uint64_t frames_total = 0;     // VGA frames since watching began
  // Music: valid once a row has played since the last module start.
  bool music = false;
  std::array<char, 16> module_name{};
  pc::MusicRow row;  // pattern_cells points into cells below
  std::array<uint8_t, 64 * pc::kMusicRowChannels * 4> cells{};
  std::array<float, pc::kMusicRowChannels> meter{};  // 0..1, struck notes decaying
};

// The machine thread's side: follows the reports and keeps the meters.
class ViewerStatusTracker {
 public:
  void OnDemoEvent(const pc::DemoEvent& event);
  void OnMusicRow(const pc::MusicRow& row);
  // At each watched frame boundary: the time, the meters' decay.
  void OnFrameBoundary(int64_t time_ps, bool rendered);
  // Copies the status into out (a triple buffer's back slot).
  void CopyTo(ViewerStatus& out) const;

 private:
  ViewerStatus status_;
};

// "Quirn - 5/14 WormPart - 0:43.2", with " - paused" when paused.
std::string WindowTitle(const ViewerStatus& status, int part_count, bool paused);

}  // namespace host
