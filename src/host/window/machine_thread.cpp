// The machine thread: one Machine, made and run here from start to end, so that nothing
// else touches it; frames leave through the triple buffer, keys arrive through the ring,
// and every wait of the window host happens here, at a frame boundary.
#include "host/window/machine_thread.h"

#include <unistd.h>

#include <memory>

#include "driver/demo_driver.h"
#include "host/audio/audio_sinks.h"
#include "host/session/recorders.h"
#include "host/session/seek.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace host {
namespace {

using Clock = WallClockPacer::Clock;

// However far behind the host is, the window gets a picture at least this often.
constexpr auto kLongestUnrendered = std::chrono::milliseconds(100);

}  // namespace

WallClockPacer::Clock::time_point WallClockPacer::DueAt(int64_t time_ps, Clock::time_point now) {
  Clock::time_point due = anchor_ + ToDuration(time_ps);
  if (now - due > kMaxLag) {
    anchor_ = now - ToDuration(time_ps);
    due = now;
  }
  return due;
}

void SessionControls::WaitWhilePaused() const {
  for (;;) {
    const uint32_t seen = changes_.load(std::memory_order_acquire);
    if (!paused() || stop() || restart()) return;
    changes_.wait(seen, std::memory_order_acquire);
  }
}

bool SessionControls::WaitForRestart() const {
  for (;;) {
    const uint32_t seen = changes_.load(std::memory_order_acquire);
    if (stop()) return false;
    if (restart()) return true;
    changes_.wait(seen, std::memory_order_acquire);
  }
}

void WindowLink::UseAudio(AudioFeed* feed, Playout* playout, const AudioLatency& latency) {
  feed_ = feed;
  playout_ = playout;
  audio_pacer_.emplace(latency);
  audio_pacing_ = feed != nullptr && playout != nullptr;
}

bool WindowLink::WantsFrame(int64_t start_ps, int64_t) {
  if (gate_ != nullptr && !gate_->open()) return false;
  const Clock::time_point now = Clock::now();
  bool wanted = true;
  if (controls_.fast_forward()) {
    // Unpaced, the machine finishes frames far faster than any display shows them: only
    // as many as a display refresh are rendered, the newest then shown.
    wanted = now - last_sampled_ >= kFastForwardFrameInterval;
  } else if (audio_pacing_) {
    // Behind the sound: the picture gives way so that the sound does not run dry.
    wanted = !audio_pacer_->Behind(feed_->queued_frames(), playout_->Read(), SteadyNowNs());
  } else if (pacing_) {
    wanted = pacer_.LateBy(start_ps, now) < kLateFrame;
  }
  if (!wanted && now - last_sampled_ < kLongestUnrendered) return false;
  last_sampled_ = now;
  return true;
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
  published_ = true;
  if (on_publish_) on_publish_();
}

// Where the window host ends a run: the window is closing, or a seek starts a new run.
void WindowLink::StopIfAsked() {
  if (controls_.stop()) {
    machine_.RequestStop(0);
  } else if (controls_.restart()) {
    restarting_ = true;
    machine_.RequestStop(0);
  }
}

void WindowLink::FallBackToWallClock(int64_t time_ps) {
  audio_pacing_ = false;
  pacer_.Start(time_ps, Clock::now());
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
  StopIfAsked();
  if (!watching) return;
  tracker_.OnFrameBoundary(time_ps, rendered_);
  rendered_ = false;
  // The title and the on-screen display name the part being shown: a run's status goes out
  // once the window has its first picture, never ahead of it (after a seek, the last
  // picture of the run before stays meanwhile).
  if (status_ != nullptr && published_) {
    tracker_.CopyTo(status_->back());
    status_->Publish();
  }
  if (!pacing_) {
    if (on_watching_) on_watching_();
    pacing_ = true;
    // Watching starts here: from now on virtual time runs with the wall clock.
    if (gate_ != nullptr && gate_->start_ps() > 0) pacer_.Start(time_ps, Clock::now());
  }
  if (feed_ != nullptr && !audio_given_up_ && controls_.audio_lost()) {
    // Nobody plays the ring any more: no sound is made for it.
    audio_given_up_ = true;
    feed_->set_muted(true);
    feed_->Flush();
    if (audio_pacing_) FallBackToWallClock(time_ps);
  }
  // A run that starts paused (a seek while paused) shows its first frame before it stops.
  if (controls_.paused() && (published_ || !first_frame_before_pause_)) Pause(time_ps);
  if (controls_.fast_forward()) {
    if (!fast_forwarding_) {
      // Nothing is queued while fast-forwarding, and what was queued goes, so that the
      // sound does not lag behind the picture afterwards.
      fast_forwarding_ = true;
      if (feed_ != nullptr) {
        feed_->set_muted(true);
        feed_->Flush();
      }
      fast_start_ps_ = time_ps;
      fast_pacer_.Start(0, Clock::now());
    }
    PaceFastForward(time_ps);
    return;
  }
  if (fast_forwarding_) {
    fast_forwarding_ = false;
    if (feed_ != nullptr && !audio_given_up_) feed_->set_muted(false);
    pacer_.Start(time_ps, Clock::now());
  }
  if (audio_pacing_) {
    PaceByAudio(time_ps);
  } else {
    PaceByWallClock(time_ps);
  }
  StopIfAsked();
}

void WindowLink::PaceFastForward(int64_t time_ps) {
  // A fixed rate, so that a tap moves the show by a predictable step; a host that cannot
  // keep up simply runs as fast as it can (the pacer re-anchors instead of racing).
  const int64_t scaled_ps = (time_ps - fast_start_ps_) / kFastForwardRate;
  std::this_thread::sleep_until(fast_pacer_.DueAt(scaled_ps, Clock::now()));
}

void WindowLink::Pause(int64_t time_ps) {
  // The picture stops here; the sound stops with it (faded out, not cut).
  if (feed_ != nullptr) feed_->Flush();
  controls_.WaitWhilePaused();
  StopIfAsked();
  pacer_.Start(time_ps, Clock::now());
}

void WindowLink::PaceByWallClock(int64_t time_ps) {
  if (feed_ != nullptr && !audio_given_up_ && audio_pacer_) {
    // The device had stalled; once it plays again it sets the pace again, from a fresh
    // start (what piled up meanwhile is old).
    const PlayoutReading playout = playout_->Read();
    if (audio_pacer_->Decide(0, playout, SteadyNowNs()).verdict != AudioPacer::Verdict::kStalled) {
      feed_->Flush();
      audio_pacing_ = true;
      return;
    }
  }
  std::this_thread::sleep_until(pacer_.DueAt(time_ps, Clock::now()));
}

void WindowLink::PaceByAudio(int64_t time_ps) {
  for (;;) {
    const AudioPacer::Decision decision =
        audio_pacer_->Decide(feed_->queued_frames(), playout_->Read(), SteadyNowNs());
    switch (decision.verdict) {
      case AudioPacer::Verdict::kGo:
        return;
      case AudioPacer::Verdict::kStalled:
        FallBackToWallClock(time_ps);
        return;
      case AudioPacer::Verdict::kWait:
        std::this_thread::sleep_for(std::chrono::nanoseconds(decision.wait_ns));
        break;
    }
    // The window's requests are handled at this boundary's end or the next one.
    if (controls_.stop() || controls_.paused() || controls_.fast_forward() ||
        controls_.audio_lost() || controls_.restart()) {
      return;
    }
  }
}

void MachineThread::Start(std::function<void()> on_publish) {
  // Room for the largest scan-out (720x480) in every slot, so publishing never allocates.
  for (pc::Frame& slot : frames_.slots()) slot.pixels.reserve(720 * 480);
  thread_ = std::thread([this, on_publish = std::move(on_publish)] { Loop(on_publish); });
}

void MachineThread::Seek(int from_part) {
  seek_part_.store(from_part, std::memory_order_release);
  seeking_.store(true, std::memory_order_release);
  controls_.SetRestart(true);
}

void MachineThread::Loop(const std::function<void()>& on_publish) {
  Options options = options_;
  for (;;) {
    if (!Run(options, on_publish)) {
      // Over (or stopped): the last screen stays until the window closes or a seek.
      if (!controls_.WaitForRestart()) return;
    }
    // Cleared before the part is read: a seek asked for after this starts yet another run.
    controls_.SetRestart(false);
    options = options_;
    options.from_part = seek_part_.load(std::memory_order_acquire);
    // Files follow the viewer's first run from power-on; a seek's run only shows.
    options.frames_dir.reset();
    options.at_ps.clear();
    options.every = 0;
    options.timeline_file.reset();
    options.wav_file.reset();
    options.record_file.reset();
  }
}

void MachineThread::Stop() {
  controls_.RequestStop();
  if (thread_.joinable()) thread_.join();
}

bool MachineThread::Run(const Options& options, const std::function<void()>& on_publish) {
  Recorders recorders(options);
  // A recording alongside the window shows its progress on the terminal.
  if (options.record_file && isatty(STDERR_FILENO)) {
    recorders.ShowProgress(stderr, KnownShowLengthPs(executable_.parent_path(), options.profile,
                                                     !options.keys_ps.empty()));
  }
  pc::Machine machine(MakeMachineConfig(options, executable_, LocalClockSeconds()));
  std::unique_ptr<AudioFeed> feed;
  if (audio_) {
    // The sound is heard from the seek point on, like the picture. After silence it starts
    // a device buffer's worth late, so that the first callback finds a whole buffer.
    feed = std::make_unique<AudioFeed>(*audio_->ring, audio_->playout,
                                       static_cast<size_t>(audio_->latency.device_frames),
                                       audio_->low_pass);
    recorders.gate().AddWatcher(feed.get());
  }
  recorders.Attach(machine);
  // After the gate, so that the boundary at which it opens is the first one paced.
  WindowLink link(machine, frames_, keys_, controls_, &recorders.gate());
  if (feed) link.UseAudio(feed.get(), audio_->playout, audio_->latency);
  link.OnPublish(on_publish);
  link.PublishStatus(status_);
  // A seek's run (the first run never is one).
  if (seeking_.load(std::memory_order_acquire)) link.ShowFirstFrameBeforePause();
  link.OnWatching([this] {
    if (controls_.restart()) return;
    ended_.store(false, std::memory_order_release);
    finished_.store(false, std::memory_order_release);
    seeking_.store(false, std::memory_order_release);
  });
  machine.AddObserver(&link);
  link.Start();
  int exit_code = driver::RunProgram(machine);
  machine.RemoveObserver(&link);
  if (feed) recorders.gate().RemoveWatcher(feed.get());
  // A seek: what this run left in the sound ring goes (faded); the next run's picture
  // replaces this one's when it is watched.
  if (link.restarting()) {
    if (feed) feed->Flush();
    return true;
  }
  // What stays on screen: the display as the program left it.
  link.Publish(machine.vga().RenderNow());
  // From here a key on the window may close it; it waits for the files below.
  ended_.store(true, std::memory_order_release);
  if (!recorders.Finish(machine, exit_code)) exit_code = kOutputFailedExitCode;
  exit_code_.store(exit_code, std::memory_order_release);
  finished_.store(true, std::memory_order_release);
  return false;
}

}  // namespace host
