// The machine's own thread in the window host: it runs the program paced to the sound
// device (or, without one, to the wall clock), hands every finished frame to the window
// through a triple buffer and takes the window's key presses from a ring at each frame
// boundary. The window asks it to stop, to pause or to fast-forward; it does so at its next
// frame boundary, where the demo cannot see it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "host/audio/audio_output.h"
#include "host/audio/audio_pacer.h"
#include "host/audio/spsc_ring.h"
#include "host/cli/options.h"
#include "host/window/key_map.h"
#include "host/window/triple_buffer.h"
#include "host/window/viewer_status.h"
#include "pc/observer.h"

namespace pc {
class Machine;
}

namespace host {

class AudioFeed;
class SeekGate;

using FrameBuffer = TripleBuffer<pc::Frame>;
using StatusBuffer = TripleBuffer<ViewerStatus>;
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
  // How far now is past the time virtual time_ps was due (negative: early).
  Clock::duration LateBy(int64_t time_ps, Clock::time_point now) const {
    return now - (anchor_ + ToDuration(time_ps));
  }
  static Clock::duration ToDuration(int64_t time_ps) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(time_ps / 1000));
  }

 private:
  Clock::time_point anchor_{};
};

// What the window asks of the machine thread, written by the main thread and read at the
// machine's frame boundaries. Every change is announced on `changes`, so that a paused
// machine thread sleeps until something happens instead of polling.
class SessionControls {
 public:
  void RequestStop() { Set(stop_, true); }
  void SetPaused(bool paused) { Set(paused_, paused); }
  void SetFastForward(bool fast_forward) { Set(fast_forward_, fast_forward); }
  // The sound device failed: pace by the wall clock from now on.
  void SetAudioLost() { Set(audio_lost_, true); }
  // A seek: the running program ends at its next frame boundary and a new one starts.
  void SetRestart(bool restart) { Set(restart_, restart); }

  bool stop() const { return stop_.load(std::memory_order_acquire); }
  bool paused() const { return paused_.load(std::memory_order_acquire); }
  bool fast_forward() const { return fast_forward_.load(std::memory_order_acquire); }
  bool audio_lost() const { return audio_lost_.load(std::memory_order_acquire); }
  bool restart() const { return restart_.load(std::memory_order_acquire); }
  // Blocks while paused and not asked to stop or to restart.
  void WaitWhilePaused() const;
  // Blocks until asked to stop (false) or to restart (true).
  bool WaitForRestart() const;

 private:
  void Set(std::atomic<bool>& flag, bool value) {
    flag.store(value, std::memory_order_release);
    changes_.fetch_add(1, std::memory_order_acq_rel);
    changes_.notify_all();
  }

  std::atomic<bool> stop_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> fast_forward_{false};
  std::atomic<bool> audio_lost_{false};
  std::atomic<bool> restart_{false};
  std::atomic<uint32_t> changes_{0};
};

// The sound device's side as the machine thread sees it: the ring it fills, the callback's
// account it paces by, how the latency is split, and whether the card's output stage is
// heard.
struct DeviceAudio {
  AudioRing* ring = nullptr;
  Playout* playout = nullptr;
  AudioLatency latency;
  bool low_pass = true;
};

// The machine thread's observer: frames out, keys in, pacing, pause, fast-forward and the
// stop. With a seek gate, nothing is shown or paced until the gate opens: the parts before
// the seek point run as fast as the host allows.
class WindowLink : public pc::MachineObserver {
 public:
  // How often the window gets a frame while fast-forwarding: about a display's refresh.
  static constexpr auto kFastForwardFrameInterval = std::chrono::milliseconds(16);
  // Virtual seconds per wall second while fast-forwarding (as far as the host keeps up).
  static constexpr int kFastForwardRate = 8;
  // Without sound, a frame that starts this late is not rendered for the window.
  static constexpr auto kLateFrame = std::chrono::milliseconds(40);

  WindowLink(pc::Machine& machine, FrameBuffer& frames, KeyRing& keys,
             const SessionControls& controls, const SeekGate* gate = nullptr)
      : machine_(machine), frames_(frames), keys_(keys), controls_(controls), gate_(gate) {}

  // Paces to the device through feed (which fills its ring) instead of the wall clock.
  void UseAudio(AudioFeed* feed, Playout* playout, const AudioLatency& latency);
  // Called after each frame handed to the window (to wake its loop).
  void OnPublish(std::function<void()> callback) { on_publish_ = std::move(callback); }
  // The part, time and music for the title and the on-screen display, at each boundary.
  void PublishStatus(StatusBuffer* status) { status_ = status; }
  // Called at the first watched frame boundary.
  void OnWatching(std::function<void()> callback) { on_watching_ = std::move(callback); }
  // A run started by a seek while paused shows its first frame before it holds.
  void ShowFirstFrameBeforePause() { first_frame_before_pause_ = true; }
  // True when the run ended for a seek.
  bool restarting() const { return restarting_; }

  // The program starts now, at virtual time 0.
  void Start() { pacer_.Start(0, WallClockPacer::Clock::now()); }
  bool WantsFrame(int64_t start_ps, int64_t end_ps) override;
  void OnFrame(const pc::Frame& frame) override {
    rendered_ = true;
    Publish(frame);
  }
  void OnFrameBoundary(int64_t time_ps) override;
  void OnDemoEvent(const pc::DemoEvent& event) override { tracker_.OnDemoEvent(event); }
  void OnMusicRow(const pc::MusicRow& row) override { tracker_.OnMusicRow(row); }
  void Publish(const pc::Frame& frame);

  // True while the sound device sets the pace (for tests and the README's table).
  bool paced_by_audio() const { return audio_pacing_; }

 private:
  // The wall clock takes over from here (no device, or it went away or stalled).
  void FallBackToWallClock(int64_t time_ps);
  void PaceByWallClock(int64_t time_ps);
  void PaceByAudio(int64_t time_ps);
  void Pause(int64_t time_ps);
  void PaceFastForward(int64_t time_ps);
  void StopIfAsked();

  pc::Machine& machine_;
  FrameBuffer& frames_;
  KeyRing& keys_;
  const SessionControls& controls_;
  const SeekGate* gate_;
  AudioFeed* feed_ = nullptr;
  Playout* playout_ = nullptr;
  std::optional<AudioPacer> audio_pacer_;
  std::function<void()> on_publish_;
  bool pacing_ = false;        // the gate has opened and the pacer counts from its start
  bool audio_pacing_ = false;  // the device sets the pace (else the wall clock)
  bool fast_forwarding_ = false;
  bool audio_given_up_ = false;  // the device went away: no sound for the rest of the run
  WallClockPacer pacer_;
  WallClockPacer fast_pacer_;  // counts virtual time divided by kFastForwardRate
  int64_t fast_start_ps_ = 0;
  WallClockPacer::Clock::time_point last_sampled_{};
  StatusBuffer* status_ = nullptr;
  ViewerStatusTracker tracker_;
  bool rendered_ = false;  // a frame was handed over since the last boundary
  std::function<void()> on_watching_;
  bool restarting_ = false;
  bool published_ = false;  // the window has had a frame of this run
  bool first_frame_before_pause_ = false;
};

class MachineThread {
 public:
  // With audio, the card's output is resampled into the device's ring and the device paces
  // the machine.
  MachineThread(const Options& options, std::filesystem::path executable, FrameBuffer& frames,
                KeyRing& keys, std::optional<DeviceAudio> audio = std::nullopt,
                StatusBuffer* status = nullptr)
      : options_(options),
        executable_(std::move(executable)),
        frames_(frames),
        keys_(keys),
        audio_(audio),
        status_(status) {}
  ~MachineThread() { Stop(); }
  MachineThread(const MachineThread&) = delete;
  MachineThread& operator=(const MachineThread&) = delete;

  // on_publish runs on the machine thread after each frame handed to the window.
  void Start(std::function<void()> on_publish = {});
  // Asks the program to end at its next frame boundary and waits for the thread.
  void Stop();
  // Ends the running program at its next frame boundary (or after its end) and runs it
  // again from power-on to part from_part (0: power-on), unseen, as --from does; the window
  // keeps its last picture meanwhile. A later seek replaces one still on its way.
  void Seek(int from_part);
  // True from Seek until the new run is watched.
  bool seeking() const { return seeking_.load(std::memory_order_acquire); }
  SessionControls& controls() { return controls_; }
  // True once the program has ended by itself (or was stopped) and its last screen is in
  // the frame buffer; its files may still be being written.
  bool ended() const {
    return ended_.load(std::memory_order_acquire) && !seeking_.load(std::memory_order_acquire);
  }
  // True once the program has ended and its files are written.
  bool finished() const {
    return finished_.load(std::memory_order_acquire) && !seeking_.load(std::memory_order_acquire);
  }
  // Valid once finished() (or once the thread has stopped after ended()).
  int exit_code() const { return exit_code_.load(std::memory_order_acquire); }

 private:
  void Loop(const std::function<void()>& on_publish);
  // One program run; true when it ended for a seek.
  bool Run(const Options& options, const std::function<void()>& on_publish);

  const Options& options_;
  std::filesystem::path executable_;
  FrameBuffer& frames_;
  KeyRing& keys_;
  std::optional<DeviceAudio> audio_;
  StatusBuffer* status_ = nullptr;
  std::atomic<int> seek_part_{0};
  std::atomic<bool> seeking_{false};
  std::thread thread_;
  SessionControls controls_;
  std::atomic<bool> ended_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int> exit_code_{0};
};

}  // namespace host
