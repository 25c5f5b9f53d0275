// Snapshot selection. A frame is complete at its end time, so the frame on screen at T is
// the newest one whose end lies at or before T; a frame is a candidate for T when T falls
// within a couple of frame periods after its end (a period before it as well, since the
// end a frame was started with can move when the demo reprograms the timing mid-frame).
#include "host/record/snapshots.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "host/files/png_writer.h"
#include "pc/machine.h"
#include "pc/time.h"

namespace host {
namespace {

// The period used when a frame's own length looks wrong (a frame of zero length).
constexpr int64_t kFallbackPeriodPs = pc::kPsPerSecond / 60;

int64_t PeriodOf(int64_t start_ps, int64_t end_ps) {
  return end_ps > start_ps ? end_ps - start_ps : kFallbackPeriodPs;
}

void CopyFrame(const pc::Frame& from, pc::Frame& to) {
  to.width = from.width;
  to.height = from.height;
  to.pixels.assign(from.pixels.begin(), from.pixels.end());
  to.start_ps = from.start_ps;
  to.end_ps = from.end_ps;
  to.number = from.number;
}

}  // namespace

SnapshotRecorder::SnapshotRecorder(std::filesystem::path dir, std::vector<int64_t> at_ps,
                                   uint64_t every, std::function<pc::Frame()> render_now,
                                   uint64_t first_frame)
    : dir_(std::move(dir)),
      every_(every),
      boundaries_seen_(first_frame),
      render_now_(std::move(render_now)) {
  std::sort(at_ps.begin(), at_ps.end());
  at_ps.erase(std::unique(at_ps.begin(), at_ps.end()), at_ps.end());
  // Times that share a file name (the name keeps milliseconds) make one snapshot, the first.
  std::string previous_name;
  for (int64_t time_ps : at_ps) {
    std::string name = AtFileName(time_ps);
    if (name == previous_name) continue;
    at_shots_.push_back(AtShot{time_ps, false, {}});
    previous_name = std::move(name);
  }
}

std::string SnapshotRecorder::AtFileName(int64_t at_ps) {
  const int64_t ms = (at_ps + pc::kPsPerMs / 2) / pc::kPsPerMs;
  char name[64];
  std::snprintf(name, sizeof name, "at-%" PRId64 ".%03" PRId64 ".png", ms / 1000, ms % 1000);
  return name;
}

std::string SnapshotRecorder::EveryFileName(uint64_t number) {
  char name[64];
  std::snprintf(name, sizeof name, "frame-%06" PRIu64 ".png", number);
  return name;
}

bool SnapshotRecorder::WantsFrame(int64_t start_ps, int64_t end_ps) {
  if (every_ > 0 && boundaries_seen_ % every_ == 0) return true;
  const int64_t period_ps = PeriodOf(start_ps, end_ps);
  for (size_t i = next_at_; i < at_shots_.size(); ++i) {
    const int64_t at_ps = at_shots_[i].at_ps;
    if (at_ps >= end_ps + 2 * period_ps) break;
    if (at_ps >= end_ps - period_ps) return true;
  }
  return false;
}

void SnapshotRecorder::OnFrame(const pc::Frame& frame) {
  if (every_ > 0 && frame.number % every_ == 0) {
    Write(EveryFileName(frame.number), frame);
  }
  const int64_t period_ps = PeriodOf(frame.start_ps, frame.end_ps);
  for (size_t i = next_at_; i < at_shots_.size(); ++i) {
    AtShot& shot = at_shots_[i];
    // Later shots are too far ahead for this frame to be theirs.
    if (shot.at_ps >= frame.end_ps + 3 * period_ps) break;
    if (shot.at_ps < frame.end_ps) continue;
    if (!shot.has_candidate || frame.end_ps >= shot.candidate.end_ps) {
      CopyFrame(frame, shot.candidate);
      shot.has_candidate = true;
    }
  }
}

void SnapshotRecorder::OnFrameBoundary(int64_t time_ps) {
  // A snapshot could not be written (a full disk, a size limit): the run stops here rather
  // than failing on every frame to its end. Observers run on the machine's own thread, with
  // it current.
  if (!errors_.empty()) {
    if (pc::Machine* machine = pc::CurrentMachine()) machine->RequestStop(1);
    return;
  }
  ++boundaries_seen_;
  // A frame that ends now ends after every shot time before now: those shots are settled.
  while (next_at_ < at_shots_.size() && at_shots_[next_at_].at_ps < time_ps) {
    AtShot& shot = at_shots_[next_at_];
    if (shot.has_candidate) {
      Write(AtFileName(shot.at_ps), shot.candidate);
    } else if (render_now_) {
      // No rendered frame came close to the shot time; the screen as it stands now, a
      // frame later at most, is the nearest picture there is.
      Write(AtFileName(shot.at_ps), render_now_());
    }
    shot.candidate = pc::Frame{};
    ++next_at_;
  }
}

void SnapshotRecorder::Finish(int64_t end_ps) {
  if (next_at_ >= at_shots_.size()) return;
  pc::Frame final_screen;
  bool have_final = false;
  for (; next_at_ < at_shots_.size(); ++next_at_) {
    AtShot& shot = at_shots_[next_at_];
    if (shot.at_ps >= end_ps) {
      // The run never reached this time: no picture of it exists.
      char line[160];
      std::snprintf(line, sizeof line,
                    "quirn: %s: the run ended at %.3f s, before this time: not taken",
                    (dir_ / AtFileName(shot.at_ps)).c_str(), pc::PsToSeconds(end_ps));
      warnings_.push_back(line);
    } else if (!shot.has_candidate) {
      // No frame ended between the last boundary and the end: the screen as it stands.
      if (!have_final && render_now_) {
        final_screen = render_now_();
        have_final = true;
      }
      if (have_final) Write(AtFileName(shot.at_ps), final_screen);
    } else {
      Write(AtFileName(shot.at_ps), shot.candidate);
    }
    shot.candidate = pc::Frame{};
  }
}

void SnapshotRecorder::Write(const std::string& name, const pc::Frame& frame) {
  if (!errors_.empty()) return;
  const std::filesystem::path path = dir_ / name;
  std::string error;
  if (WritePng(path, frame, error)) {
    ++written_count_;
  } else {
    errors_.push_back("quirn: " + path.string() + ": " + error);
  }
}

}  // namespace host
