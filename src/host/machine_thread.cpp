// The machine thread: one Machine, made and run here from start to end, so that nothing
// else touches it; frames leave through the triple buffer, keys arrive through the ring.
#include "host/machine_thread.h"

#include <unistd.h>

#include <memory>

#include "driver/demo_driver.h"
#include "host/audio_sinks.h"
#include "host/recorders.h"
#include "host/seek.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace host {

WallClockPacer::Clock::time_point WallClockPacer::DueAt(int64_t time_ps, Clock::time_point now) {
  Clock::time_point due = anchor_ + ToDuration(time_ps);
  if (now - due > kMaxLag) {
    anchor_ = now - ToDuration(time_ps);
    due = now;
  }
  return due;
}

bool WindowLink::WantsFrame(int64_t, int64_t) {
  return gate_ == nullptr || gate_->open();
}

void WindowLink::Publish(const pc::Frame& frame) {
  pc::Frame& slot = frames_.back();
  slot.width = frame.width;
  slot.height = frame.height;
  slot.pixels.assign(frame.pixels.begin(), frame.pixels.end());  // within reserved capacity
  slot.start_ps = frame.start_ps;
  slot.end_ps = frame.end_ps;
  slot.number = frame.number;
  frames_.Publish();
}

void WindowLink::OnFrameBoundary(int64_t time_ps) {
  // While seeking, keys wait in the ring: the parts before the seek point run as they
  // would without a viewer.
  const bool watching = gate_ == nullptr || gate_->open();
  if (watching) {
    // Keys typed since the last frame reach the BIOS buffer now; a full buffer drops them,
    // as the BIOS does.
    PcKey key;
    while (keys_.Pop(key)) machine_.keyboard().Push(key.ascii, key.scan);
  }
  if (stop_.load(std::memory_order_acquire)) throw pc::ProgramExit{0};
  if (!watching) return;
  if (!pacing_) {
    pacing_ = true;
    // Watching starts here: from now on virtual time runs with the wall clock.
    if (gate_ != nullptr && gate_->start_ps() > 0) {
      pacer_.Start(time_ps, WallClockPacer::Clock::now());
    }
  }
  const auto due = pacer_.DueAt(time_ps, WallClockPacer::Clock::now());
  std::this_thread::sleep_until(due);
  if (stop_.load(std::memory_order_acquire)) throw pc::ProgramExit{0};
}

void MachineThread::Start() {
  // Room for the largest scan-out (720x480) in every slot, so publishing never allocates.
  for (pc::Frame& slot : frames_.slots()) slot.pixels.reserve(720 * 480);
  thread_ = std::thread([this] { Run(); });
}

void MachineThread::Stop() {
  stop_.store(true, std::memory_order_release);
  if (thread_.joinable()) thread_.join();
}

void MachineThread::Run() {
  Recorders recorders(options_);
  // A recording alongside the window shows its progress on the terminal.
  if (options_.record_file && isatty(STDERR_FILENO)) recorders.ShowProgress(stderr);
  pc::Machine machine(MakeMachineConfig(options_, executable_, LocalClockSeconds()));
  std::unique_ptr<AudioFeed> feed;
  if (audio_ != nullptr) {
    // The sound is heard from the seek point on, like the picture.
    feed = std::make_unique<AudioFeed>(*audio_);
    recorders.gate().AddWatcher(feed.get());
  }
  recorders.Attach(machine);
  // After the gate, so that the boundary at which it opens is the first one paced.
  WindowLink link(machine, frames_, keys_, stop_, &recorders.gate());
  machine.AddObserver(&link);
  link.Start();
  int exit_code = driver::RunProgram(machine);
  machine.RemoveObserver(&link);
  if (feed) recorders.gate().RemoveWatcher(feed.get());
  // What stays on screen: the display as the program left it.
  link.Publish(machine.vga().RenderNow());
  if (!recorders.Finish(machine, exit_code)) exit_code = kOutputFailedExitCode;
  exit_code_.store(exit_code, std::memory_order_release);
  finished_.store(true, std::memory_order_release);
}

}  // namespace host
