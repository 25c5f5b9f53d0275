// The window host's main thread: SDL events, the picture and the audio device. Threads:
//   main thread     SDL video and events; takes the newest frame from the triple buffer,
//                   pushes key presses into the key ring, sets the session's requests
//                   (stop, pause, fast-forward, the sound device gone).
//   machine thread  the Machine and everything it calls (see machine_thread.h); paced by
//                   the sound device's consumption, or by the wall clock without one.
//   audio thread    SDL's callback; takes samples from the audio ring, silence when empty.
//   screenshot      scales and writes the F12 pictures (screenshot.h).
// Nothing else is shared: requests and the end of the program are atomics.
#include "host/window/window_host.h"
#include "host/window/library_allocations.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "driver/part_sequence.h"
#include "host/audio/audio_output.h"
#include "host/session/stop_signals.h"
#include "host/window/key_map.h"
#include "host/window/machine_thread.h"
#include "host/window/screenshot.h"
#include "host/window/video_output.h"
#include "host/window/viewer_status.h"
#include "pc/cost_profile.h"

namespace host {
namespace {

// How long the main loop waits for an event before it looks at the machine again. A new
// frame wakes it at once (a byte on a pipe, or an event of our own), and so does the last
// screen; this only bounds how late it notices a stop signal, or a status with no frame
// (paused, seeking), and each wake-up without cause costs a round of X calls.
constexpr int kEventWaitMs = 50;

KeyModifiers ModifiersOf(Uint16 mod) {
  KeyModifiers modifiers;
  modifiers.shift = (mod & KMOD_SHIFT) != 0;
  modifiers.ctrl = (mod & KMOD_CTRL) != 0;
  modifiers.alt = (mod & KMOD_ALT) != 0;
  modifiers.caps_lock = (mod & KMOD_CAPS) != 0;
  modifiers.num_lock = (mod & KMOD_NUM) != 0;
  return modifiers;
}

// The host's own keys: they steer the window and the machine, never the demo. Any key ends
// most parts, so these are the keys taken from the demo: Tab, Pause and P, F1, F12, Page Up,
// Page Down, Home, Ctrl+Q.
bool IsHostKey(const SDL_Keysym& key) {
  switch (key.scancode) {
    case SDL_SCANCODE_TAB:
    case SDL_SCANCODE_PAUSE:
    case SDL_SCANCODE_P:
    case SDL_SCANCODE_F1:
    case SDL_SCANCODE_F12:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_HOME:
      return true;
    case SDL_SCANCODE_Q:
      return (key.mod & KMOD_CTRL) != 0;
    default:
      return false;
  }
}

bool WritesFiles(const Options& options) {
  return options.frames_dir || options.timeline_file || options.wav_file || options.record_file;
}

bool IsFullscreenToggle(const SDL_Keysym& key) {
  if (key.scancode == SDL_SCANCODE_F11) return true;
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  return enter && (key.mod & KMOD_ALT) != 0;
}

// Sends this process's stderr to /dev/null for its lifetime. Only used before the machine
// thread starts, so nothing of ours is lost.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
    if (null_fd >= 0) close(null_fd);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

class WindowSession {
 public:
  WindowSession(const Options& options, const std::filesystem::path& executable)
      : options_(options), executable_(executable), frame_event_(SDL_RegisterEvents(1)) {
    if (pipe2(wake_pipe_, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
  }
  ~WindowSession() {
    machine_.reset();  // its thread writes to the pipe
    for (const int fd : wake_pipe_) {
      if (fd >= 0) close(fd);
    }
  }
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  int Run() {
    std::string error;
    if (!video_.Open(options_, error)) {
      std::fprintf(stderr, "quirn: cannot open a window: %s\n", error.c_str());
      return 1;
    }
    std::optional<DeviceAudio> audio = OpenAudio();
    display_fd_ = DisplayConnection();
    machine_ =
        std::make_unique<MachineThread>(options_, executable_, frames_, keys_, audio, &status_);
    machine_->Start([this] { WakeForFrame(); });
    while (!quit_) {
      if (StopSignalled()) {
        // A stop signal ends the run as closing the window does.
        Close();
        break;
      }
      SDL_Event event;
      if (display_fd_ >= 0) {
        WaitForWork();
        while (!quit_ && SDL_PollEvent(&event) != 0) Handle(event);
      } else if (SDL_WaitEventTimeout(&event, kEventWaitMs) != 0) {
        Handle(event);
        while (!quit_ && SDL_PollEvent(&event) != 0) Handle(event);
      }
      const bool status_changed = status_.Fetch();
      if (status_changed) UpdateTitle();
      if (overlay_on_ && (status_changed || redraw_)) DrawOverlayImage();
      if (frames_.Fetch()) {
        shown_ = &frames_.front();
        // A repeated picture is not drawn again; a changed overlay is, and so is a window
        // that asked to be (drawn whole: what it showed is gone).
        if (!video_.Show(*shown_, redraw_) && (redraw_ || (overlay_on_ && status_changed))) {
          video_.Redraw(shown_);
        }
        redraw_ = false;
      } else if (redraw_ || (overlay_on_ && status_changed)) {
        video_.Redraw(shown_);
        redraw_ = false;
      }
      NoteProgramEnd();
    }
    machine_->Stop();
    // Stopped, the thread has written the ended program's files and set its exit code.
    if (program_over_) exit_code_ = machine_->exit_code();
    audio_.Close();
    return exit_code_;
  }

 private:
  std::optional<DeviceAudio> OpenAudio() {
    std::string error;
    bool opened = false;
    AudioLatency latency = SplitAudioLatency(options_.audio_latency_ms);
    {
      // Sound libraries (ALSA's above all) print their own complaints while SDL probes
      // them; the viewer gets one line from us instead.
      QuietStderr quiet;
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
      } else {
        opened = audio_.Open(audio_ring_, error, latency.device_frames);
      }
    }
    if (!opened) {
      std::fprintf(stderr, "quirn: no sound: %s\n", error.c_str());
      return std::nullopt;
    }
    if (audio_.device_frames() != latency.device_frames) {
      // The device keeps a buffer of its own size: the ring makes up the rest.
      const int total = latency.total_frames();
      latency.device_frames = audio_.device_frames();
      latency.ring_target_frames = std::max(latency.device_frames, total - latency.device_frames);
    }
    DeviceAudio audio;
    audio.ring = &audio_ring_;
    audio.playout = &audio_.playout();
    audio.latency = latency;
    audio.low_pass = GusFilterForListening(options_);
    return audio;
  }

  // Whether the program has ended, looked at in the loop and again as each key arrives, so
  // that a key pressed on the end screen closes the window however soon it comes.
  void NoteProgramEnd() {
    // The last screen is published before ended is set: the next fetch shows it. A seek
    // asked for after the end brings the show back.
    program_over_ = machine_->ended();
  }

  void UpdateTitle() {
    const std::string title = WindowTitle(status_.front(), part_count_, paused_);
    if (title == title_) return;
    title_ = title;
    SDL_SetWindowTitle(video_.window(), title_.c_str());
  }

  void DrawOverlayImage() {
    OverlayInfo info;
    info.part_count = part_count_;
    info.profile = std::string(pc::GetCostProfile(options_.profile).name);
    info.paused = paused_;
    info.fast_forward = fast_forward_;
    const PictureSize size = video_.OutputSize();
    DrawOverlay(status_.front(), info, size.width, size.height, overlay_);
    video_.SetOverlay(&overlay_);
  }

  void ToggleOverlay() {
    overlay_on_ = !overlay_on_;
    if (overlay_on_) {
      DrawOverlayImage();
    } else {
      video_.SetOverlay(nullptr);
    }
    redraw_ = true;
  }

  // Page Down/Up: the next or previous part from the one shown (or the one a seek is on its
  // way to), staying within the show.
  void SeekBy(int step) {
    const int from = machine_->seeking() ? seek_target_ : status_.front().part_order;
    SeekTo(std::clamp(from + step, 1, part_count_));
  }

  void SeekTo(int part) {
    if (WritesFiles(options_)) {
      // A file follows one run from power-on; a seek would start another.
      if (!seek_refused_) std::fprintf(stderr, "quirn: no seeking while files are written\n");
      seek_refused_ = true;
      return;
    }
    seek_target_ = part;
    machine_->Seek(part);
  }

  void TogglePause() {
    if (program_over_) return;
    paused_ = !paused_;
    machine_->controls().SetPaused(paused_);
    UpdateTitle();
    if (overlay_on_) DrawOverlayImage();
    redraw_ = true;
  }

  // The X connection's descriptor, when the window is on X11 and the machine thread can
  // wake the main loop without it (-1: SDL's own wait, woken by an event of ours).
  int DisplayConnection() const {
    if (wake_pipe_[0] < 0) return -1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(video_.window(), &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) {
      return -1;
    }
    return XConnectionNumber(info.info.x11.display);
  }

  // Waits until the display has input for us, the machine thread has a frame, or
  // kEventWaitMs are up. SDL's own wait is woken from another thread by an event sent
  // through the X server: a round trip through it for each frame, on both threads. Here
  // the machine thread writes a byte to a pipe instead (whose reader, as a socket's, is
  // woken to run at once; an eventfd's reader was often left for the scheduler's next
  // tick). What SDL has already read from the connection (during a draw's XSync, say) is
  // not on the descriptor, so it is pumped first: nothing else reads the connection.
  void WaitForWork() {
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) return;
    pollfd fds[2] = {{display_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, kEventWaitMs) > 0 && (fds[1].revents & POLLIN) != 0) {
      char bytes[16];
      // Cleared before the frame is fetched, so that a frame published after the fetch
      // wakes the next wait.
      while (read(wake_pipe_[0], bytes, sizeof bytes) > 0) {
      }
      wake_pending_.store(false);
    }
  }

  // On the machine thread: one wake-up at a time, however many frames come.
  void WakeForFrame() {
    if (display_fd_ >= 0) {
      if (wake_pending_.exchange(true)) return;
      const char one = 1;
      if (write(wake_pipe_[1], &one, 1) < 0) wake_pending_.store(false);
      return;
    }
    if (frame_event_ == static_cast<Uint32>(-1) || wake_pending_.exchange(true)) return;
    SDL_Event event{};
    event.type = frame_event_;
    if (SDL_PushEvent(&event) != 1) wake_pending_.store(false);
  }

  void Close() {
    // Closing the window ends the run at once; a stopped program exits with 0.
    quit_ = true;
    if (!program_over_) exit_code_ = 0;
  }

  void Handle(const SDL_Event& event) {
    if (event.type == frame_event_) {
      wake_pending_.store(false);
      return;
    }
    switch (event.type) {
      case SDL_QUIT:
        Close();
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          redraw_ = true;
        }
        // A key released while the window had no focus never reports its release.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) SetFastForward(false);
        break;
      case SDL_RENDER_TARGETS_RESET:
        video_.OnRenderReset(false);
        redraw_ = true;
        break;
      case SDL_RENDER_DEVICE_RESET:
        video_.OnRenderReset(true);
        redraw_ = true;
        break;
      case SDL_AUDIODEVICEREMOVED:
        if (event.adevice.iscapture == 0 && audio_.is_open() &&
            event.adevice.which == audio_.device_id()) {
          std::fprintf(stderr, "quirn: the sound device went away; going on without sound\n");
          audio_.Close();
          machine_->controls().SetAudioLost();
        }
        break;
      case SDL_KEYDOWN:
        NoteProgramEnd();
        OnKeyDown(event.key);
        break;
      case SDL_KEYUP:
        if (event.key.keysym.scancode == SDL_SCANCODE_TAB) SetFastForward(false);
        break;
      default:
        break;
    }
  }

  void SetFastForward(bool on) {
    if (on == fast_forward_) return;
    fast_forward_ = on;
    machine_->controls().SetFastForward(on);
  }

  void OnHostKey(const SDL_KeyboardEvent& key) {
    switch (key.keysym.scancode) {
      case SDL_SCANCODE_F12:
        if (key.repeat == 0) screenshots_.Take(shown_);
        break;
      case SDL_SCANCODE_TAB:
        // Held: the machine runs unpaced and silent until the key comes up.
        if (!program_over_) SetFastForward(true);
        break;
      case SDL_SCANCODE_PAUSE:
      case SDL_SCANCODE_P:
        if (key.repeat == 0) TogglePause();
        break;
      case SDL_SCANCODE_F1:
        if (key.repeat == 0) ToggleOverlay();
        break;
      case SDL_SCANCODE_Q:
        // Ctrl+Q: as closing the window.
        Close();
        break;
      case SDL_SCANCODE_PAGEDOWN:
        if (key.repeat == 0) SeekBy(1);
        break;
      case SDL_SCANCODE_PAGEUP:
        if (key.repeat == 0) SeekBy(-1);
        break;
      case SDL_SCANCODE_HOME:
        if (key.repeat == 0) SeekTo(0);
        break;
      default:
        break;
    }
  }

  void OnKeyDown(const SDL_KeyboardEvent& key) {
    if (IsFullscreenToggle(key.keysym)) {
      if (key.repeat == 0) video_.ToggleFullscreen();
      redraw_ = true;
      return;
    }
    if (IsHostKey(key.keysym)) {
      OnHostKey(key);
      return;
    }
    if (program_over_) {
      // After the end, the last screen stays until the viewer presses a key.
      if (key.repeat == 0 && MapKey(key.keysym.scancode, ModifiersOf(key.keysym.mod))) {
        quit_ = true;
      }
      return;
    }
    // A paused machine takes no keys: what is typed meanwhile is not kept for later.
    if (paused_) return;
    // Held keys repeat, as the keyboard's typematic repeat does.
    if (const std::optional<PcKey> pc_key =
            MapKey(key.keysym.scancode, ModifiersOf(key.keysym.mod))) {
      keys_.Push(*pc_key);
    }
  }

  const Options& options_;
  std::filesystem::path executable_;
  FrameBuffer frames_;
  StatusBuffer status_;
  KeyRing keys_;
  AudioRing audio_ring_;  // the music's way to the device; the callback plays silence when empty
  VideoOutput video_;
  AudioOutput audio_;  // after audio_ring_, so the device closes before the ring goes
  Screenshots screenshots_;
  const Uint32 frame_event_;     // (Uint32)-1 when SDL had no event type left
  int wake_pipe_[2] = {-1, -1};  // the machine thread's wake-up on X11 (-1: none)
  int display_fd_ = -1;          // set before the machine thread starts
  std::atomic<bool> wake_pending_{false};
  const pc::Frame* shown_ = nullptr;
  const int part_count_ = static_cast<int>(PartSequence().size());
  std::string title_;
  bool overlay_on_ = false;
  int seek_target_ = 0;
  bool seek_refused_ = false;
  OverlayImage overlay_;
  bool quit_ = false;
  bool redraw_ = false;
  bool program_over_ = false;
  bool paused_ = false;
  bool fast_forward_ = false;
  int exit_code_ = 0;
  std::unique_ptr<MachineThread> machine_;  // last: its thread stops before the rest goes
};

}  // namespace

bool HasDisplay(const char* video_driver, const char* requested_driver) {
  if (video_driver == nullptr) return false;
  const std::string driver = video_driver;
  if (driver != "offscreen" && driver != "dummy") return true;
  // Asked for by name (tests, a user who knows): then it is what they want.
  return requested_driver != nullptr &&
         std::string(requested_driver).find(driver) != std::string::npos;
}

int RunWindow(const Options& options, const std::filesystem::path& executable) {
  bool started = false;
  {
    const LibraryAllocationsKept kept;
    started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  }
  if (!started) {
    std::fprintf(stderr, "quirn: cannot open a window: %s\n", SDL_GetError());
    return 1;
  }
  if (!HasDisplay(SDL_GetCurrentVideoDriver(), std::getenv("SDL_VIDEODRIVER"))) {
    // Without a display SDL falls back to a driver that shows nothing: the show would play
    // to no one and wait for a key that cannot come.
    SDL_Quit();
    std::fprintf(stderr,
                 "quirn: no display to open a window on; use --headless to run without one\n");
    return 1;
  }
  int exit_code = 0;
  {
    // Large members (the rings and frame slots) live on the heap, not the stack.
    auto session = std::make_unique<WindowSession>(options, executable);
    exit_code = session->Run();
  }
  SDL_Quit();
  return exit_code;
}

}  // namespace host
