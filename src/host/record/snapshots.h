// PNG snapshots of a run: the frame on screen at chosen virtual times (--at) and every Nth
// frame (--every). It asks the VGA to render only the frames it may write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/observer.h"

namespace host {

class SnapshotRecorder : public pc::MachineObserver {
 public:
  // at_ps sorted ascending without repeats; every = 0 for none. render_now returns the
  // screen as it would be scanned out at this moment (the VGA's RenderNow). first_frame:
  // the number of the frame in progress when the recorder starts watching (0 at power-on).
  SnapshotRecorder(std::filesystem::path dir, std::vector<int64_t> at_ps, uint64_t every,
                   std::function<pc::Frame()> render_now, uint64_t first_frame = 0);

  bool WantsFrame(int64_t start_ps, int64_t end_ps) override;
  void OnFrame(const pc::Frame& frame) override;
  void OnFrameBoundary(int64_t time_ps) override;

  // The run ended at end_ps: every snapshot time not yet written before it gets its frame;
  // a time at or after the end gets no file and a line in warnings().
  void Finish(int64_t end_ps);

  // The first file that could not be written ("quirn: path: reason"). After it nothing more
  // is written, and at the next frame boundary the machine is asked to end the program
  // (Machine::RequestStop, exit code 1).
  const std::vector<std::string>& errors() const { return errors_; }
  // Snapshot times the run never reached, one line each.
  const std::vector<std::string>& warnings() const { return warnings_; }
  int written_count() const { return written_count_; }

  static std::string AtFileName(int64_t at_ps);       // at-0.500.png
  static std::string EveryFileName(uint64_t number);  // frame-000070.png

 private:
  struct AtShot {
    int64_t at_ps = 0;
    bool has_candidate = false;  // candidate holds the newest frame that ended by at_ps
    pc::Frame candidate;
  };

  void Write(const std::string& name, const pc::Frame& frame);

  std::filesystem::path dir_;
  std::vector<AtShot> at_shots_;
  size_t next_at_ = 0;  // the shots before it are written
  uint64_t every_ = 0;
  uint64_t boundaries_seen_ = 0;  // = the number of the frame that starts next
  std::function<pc::Frame()> render_now_;
  std::vector<std::string> errors_;
  std::vector<std::string> warnings_;
  int written_count_ = 0;
};

}  // namespace host
