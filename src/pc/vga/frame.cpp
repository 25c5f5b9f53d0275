// The frame lifecycle: timing and geometry taken at frame start, the observers asked
// whether they want the frame, the beam catch-up that draws every line already scanned
// before a write changes the picture, the start-address latch at retrace, and frame end.
#include <algorithm>

#include "pc/vga/beam.h"
#include "pc/vga/vga.h"

namespace pc {

using namespace vga;

void Vga::BeginFrame(int64_t start_ps, bool new_epoch) {
  const FrameTiming timing = ComputeFrameTiming(misc_, seq_[kSeqClockingMode], crtc_);
  // Frame boundaries count from the first frame with this period, so they never drift.
  if (new_epoch || !timing.SamePeriodAs(clock_.timing)) {
    epoch_ps_ = start_ps;
    epoch_frames_ = 0;
  } else {
    ++epoch_frames_;
  }
  clock_.start_ps = start_ps;
  clock_.SetTiming(timing);
  status_window_ = StatusWindow{};
  frame_end_ps_ =
      epoch_ps_ + PeriodsToPs((epoch_frames_ + 1) * timing.dots_per_frame(), timing.dot_clock_hz);

  // The start address latched at the last retrace; panning and preset row scan as they
  // are now.
  start_latched_ = false;
  frame_start_address_ = next_start_address_;
  cursor_ =
      FrameCursor(frame_start_address_, attr_.regs[kAttrPixelPanning], crtc_[kCrtcPresetRowScan]);
  geometry_ = CurrentGeometry(timing);
  rendering_ = false;
  catch_up_due_ps_ = INT64_MAX;
  wanting_.clear();
  machine_.Schedule(EventSlot::kVgaFrameEnd, frame_end_ps_);
}

void Vga::AskObservers() {
  const std::vector<MachineObserver*>& observers = machine_.observers();
  for (size_t i = 0; i < observers.size(); ++i) {
    if (observers[i]->WantsFrame(clock_.start_ps, frame_end_ps_)) wanting_.push_back(observers[i]);
  }
  if (wanting_.empty()) return;
  rendering_ = true;
  frame_.width = geometry_.width;
  frame_.height = geometry_.height;
  frame_.pixels.resize(static_cast<size_t>(geometry_.width) * geometry_.height);
  frame_.start_ps = clock_.start_ps;
  frame_.end_ps = frame_end_ps_;
  frame_.number = frame_number_;
  // Line 0 starts now: a write from here on first draws every line already begun.
  catch_up_due_ps_ = clock_.start_ps;
}

void Vga::OnObserverAdded() {
  // The hosts attach right after power-on, which takes no virtual time: an observer that
  // arrives while the clock still stands at 0 is asked about frame 0, so it can be rendered
  // too. Later observers wait for the next frame.
  if (rendering_ || frame_number_ != 0 || machine_.now_ps() != 0) return;
  wanting_.clear();
  AskObservers();
}

void Vga::CatchUp() {
  const int64_t offset_ps = machine_.now_ps() - clock_.start_ps;
  // Every line whose scan started at or before now shows the state before this write.
  const int target = std::min(clock_.LineAtOffset(offset_ps) + 1, geometry_.height);
  if (target > cursor_.line) {
    RenderLines(cursor_, target - cursor_.line, frame_.pixels.data(), geometry_.width);
  }
  catch_up_due_ps_ = cursor_.line < geometry_.height ? clock_.LineStartPs(cursor_.line) : INT64_MAX;
}

void Vga::LatchStartAddress() {
  next_start_address_ = CrtcStartAddress();
  start_latched_ = true;
}

void Vga::LatchStartIfRetraceBegan() {
  if (!start_latched_ && machine_.now_ps() >= retrace_start_ps()) LatchStartAddress();
}

void Vga::OnFrameEnd() {
  const int64_t end_ps = frame_end_ps_;
  if (rendering_) {
    RenderLines(cursor_, geometry_.height - cursor_.line, frame_.pixels.data(), geometry_.width);
  }
  // The retrace began during this frame; if nothing wrote the start address since, the
  // latch has not been taken yet.
  if (!start_latched_) LatchStartAddress();
  if (rendering_) {
    rendering_ = false;
    catch_up_due_ps_ = INT64_MAX;
    const std::vector<MachineObserver*>& observers = machine_.observers();
    for (MachineObserver* observer : wanting_) {
      // An observer removed during the frame gets nothing.
      if (std::find(observers.begin(), observers.end(), observer) != observers.end()) {
        observer->OnFrame(frame_);
      }
    }
  }
  ++frame_number_;
  // The next frame is running before the boundary callbacks, which may pace, inject keys
  // or end the program.
  BeginFrame(end_ps, false);
  const std::vector<MachineObserver*>& observers = machine_.observers();
  for (size_t i = 0; i < observers.size(); ++i) observers[i]->OnFrameBoundary(end_ps);
  AskObservers();
}

}  // namespace pc
