// The viewer status: the machine thread's tracker and the window title made from it.
#include "host/window/viewer_status.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pc/time.h"

namespace host {
namespace {

// Cuts the name to N - 1 bytes so the terminator fits: a 40-byte name keeps its first 31 in
// part_name.
template <size_t N>
void CopyName(std::array<char, N>& out, std::string_view name) {
  const size_t size = std::min(name.size(), N - 1);
  std::memcpy(out.data(), name.data(), size);
  out[size] = '\0';
}

// How fast a struck note's meter falls: to zero in about a second.
constexpr float kMeterFallPerFrame = 1.0f / 70.0f;

}  // namespace

void ViewerStatusTracker::OnDemoEvent(const pc::DemoEvent& event) {
  switch (event.kind) {
    case pc::DemoEventKind::kPartStart:
      status_.part_order = event.index;
      CopyName(status_.part_name, event.name);
      break;
    case pc::DemoEventKind::kModuleStart:
      CopyName(status_.module_name, event.name);
      // The old row and cells stay in place; music being false marks them stale until OnMusicRow
      // sets it again.
      status_.music = false;
      status_.meter.fill(0.0f);
      break;
    default:
      break;
  }
}

void ViewerStatusTracker::OnMusicRow(const pc::MusicRow& row) {
  status_.music = true;
  status_.row = row;
  // 64 rows of 4-byte cells per channel. A null pattern, or one larger than cells, leaves zeros
  // there instead of the previous pattern.
  const size_t bytes = static_cast<size_t>(64) * static_cast<size_t>(row.channel_count) * 4;
  if (row.pattern_cells != nullptr && bytes <= status_.cells.size()) {
    std::memcpy(status_.cells.data(), row.pattern_cells, bytes);
  } else {
    std::fill(status_.cells.begin(), status_.cells.end(), 0);
  }
  // CopyTo copies the whole struct, so a pointer kept here would lead every copy back to the
  // reporter's memory.
  status_.row.pattern_cells = nullptr;  // the copy is in cells
  for (int c = 0; c < row.channel_count; ++c) {
    const float level = static_cast<float>(row.volume[c]) / 64.0f;
    if (row.note_started[c]) {
      status_.meter[c] = level;
    } else {
      // Without a new note the volume can only lower the meter: at 0.5, volume 16 brings it to
      // 0.25, while volume 64 leaves it at 0.5.
      status_.meter[c] = std::min(status_.meter[c], level);
    }
  }
}

void ViewerStatusTracker::OnFrameBoundary(int64_t time_ps, bool rendered) {
  status_.time_ps = time_ps;
  ++status_.frames_total;
  if (rendered) ++status_.frames_rendered;
  for (float& level : status_.meter) level = std::max(0.0f, level - kMeterFallPerFrame);
}

void ViewerStatusTracker::CopyTo(ViewerStatus& out) const {
  out = status_;
}

std::string WindowTitle(const ViewerStatus& status, int part_count, bool paused) {
  // Cut to whole tenths, not rounded: 83.27 s gives 832, which prints as 1:23.2.
  const int64_t tenths = status.time_ps / (pc::kPsPerSecond / 10);
  char time[32];
  std::snprintf(time, sizeof time, "%d:%02d.%d", static_cast<int>(tenths / 600),
                static_cast<int>(tenths / 10 % 60), static_cast<int>(tenths % 10));
  std::string title = "Quirn";
  if (status.part_order > 0) {
    title += " - " + std::to_string(status.part_order) + "/" + std::to_string(part_count) + " " +
             status.part_name.data();
  }
  title += " - ";
  title += time;
  if (paused) title += " - paused";
  return title;
}

}  // namespace host
