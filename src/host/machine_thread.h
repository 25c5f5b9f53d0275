// The machine's own thread in the window host: it runs the program paced to the wall
// clock, hands every finished frame to the window through a triple buffer and takes the
// window's key presses from a ring at each frame boundary. The window asks it to stop; it
// stops at its next frame boundary.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "host/audio_output.h"
#include "host/key_map.h"
#include "host/options.h"
#include "host/spsc_ring.h"
#include "host/triple_buffer.h"
#include "pc/observer.h"

namespace pc {
class Machine;
}

namespace host {

class SeekGate;

using FrameBuffer = TripleBuffer<pc::Frame>;
using KeyRing = SpscRing<PcKey, 64>;

// Keeps virtual time in step with the wall clock: a frame boundary at virtual time t waits
// until t has passed since the start. When the host falls behind by more than kMaxLag
// (a slow frame, a stalled system) the start is moved up instead of racing to catch up.
class WallClockPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kMaxLag = std::chrono::milliseconds(100);

  // Virtual time_ps is due at wall time now.
  void Start(int64_t time_ps, Clock::time_point now) { anchor_ = now - ToDuration(time_ps); }
  // The wall time at which virtual time_ps is due, re-anchoring if now is too late for it.
  Clock::time_point DueAt(int64_t time_ps, Clock::time_point now);
  static Clock::duration ToDuration(int64_t time_ps) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(time_ps / 1000));
  }

 private:
  Clock::time_point anchor_{};
};

// The machine thread's observer: frames out, keys in, pacing, and the stop. With a seek
// gate, nothing is shown or paced until the gate opens: the parts before the seek point
// run as fast as the host allows.
class WindowLink : public pc::MachineObserver {
 public:
  WindowLink(pc::Machine& machine, FrameBuffer& frames, KeyRing& keys,
             const std::atomic<bool>& stop, const SeekGate* gate = nullptr)
      : machine_(machine), frames_(frames), keys_(keys), stop_(stop), gate_(gate) {}

  // The program starts now, at virtual time 0.
  void Start() { pacer_.Start(0, WallClockPacer::Clock::now()); }
  // The window shows every frame watched.
  bool WantsFrame(int64_t, int64_t) override;
  void OnFrame(const pc::Frame& frame) override { Publish(frame); }
  void OnFrameBoundary(int64_t time_ps) override;
  void Publish(const pc::Frame& frame);

 private:
  pc::Machine& machine_;
  FrameBuffer& frames_;
  KeyRing& keys_;
  const std::atomic<bool>& stop_;
  const SeekGate* gate_;
  bool pacing_ = false;  // the gate has opened and the pacer counts from its start
  WallClockPacer pacer_;
};

class MachineThread {
 public:
  // With audio, the card's output is resampled into that ring for the sound device.
  MachineThread(const Options& options, std::filesystem::path executable, FrameBuffer& frames,
                KeyRing& keys, AudioRing* audio = nullptr)
      : options_(options),
        executable_(std::move(executable)),
        frames_(frames),
        keys_(keys),
        audio_(audio) {}
  ~MachineThread() { Stop(); }
  MachineThread(const MachineThread&) = delete;
  MachineThread& operator=(const MachineThread&) = delete;

  void Start();
  // Asks the program to end at its next frame boundary and waits for the thread.
  void Stop();
  // True once the program has ended by itself (or was stopped) and its last screen is in
  // the frame buffer.
  bool finished() const { return finished_.load(std::memory_order_acquire); }
  // Valid once finished().
  int exit_code() const { return exit_code_.load(std::memory_order_acquire); }

 private:
  void Run();

  const Options& options_;
  std::filesystem::path executable_;
  FrameBuffer& frames_;
  KeyRing& keys_;
  AudioRing* audio_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int> exit_code_{0};
};

}  // namespace host
