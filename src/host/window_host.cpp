// The window host's main thread: SDL events, the picture and the audio device. Threads:
//   main thread     SDL video and events; takes the newest frame from the triple buffer,
//                   pushes key presses into the key ring.
//   machine thread  the Machine and everything it calls (see machine_thread.h).
//   audio thread    SDL's callback; takes samples from the audio ring, silence when empty.
// Nothing else is shared: the stop request and the end of the program are atomics.
#include "host/window_host.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "host/audio_output.h"
#include "host/key_map.h"
#include "host/machine_thread.h"
#include "host/video_output.h"

namespace host {
namespace {

// How long the main loop waits for an event before it looks for a new frame again: well
// under a 70 Hz frame period.
constexpr int kEventWaitMs = 2;

KeyModifiers ModifiersOf(Uint16 mod) {
  KeyModifiers modifiers;
  modifiers.shift = (mod & KMOD_SHIFT) != 0;
  modifiers.ctrl = (mod & KMOD_CTRL) != 0;
  modifiers.alt = (mod & KMOD_ALT) != 0;
  modifiers.caps_lock = (mod & KMOD_CAPS) != 0;
  modifiers.num_lock = (mod & KMOD_NUM) != 0;
  return modifiers;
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
      : options_(options), machine_(options, executable, frames_, keys_, &audio_ring_) {}

  int Run() {
    std::string error;
    if (!video_.Open(options_, error)) {
      std::fprintf(stderr, "quirn: cannot open a window: %s\n", error.c_str());
      return 1;
    }
    OpenAudio();
    machine_.Start();
    while (!quit_) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, kEventWaitMs) != 0) {
        Handle(event);
        while (!quit_ && SDL_PollEvent(&event) != 0) Handle(event);
      }
      if (frames_.Fetch()) {
        shown_ = &frames_.front();
        video_.Show(*shown_);
        redraw_ = false;
      } else if (redraw_) {
        video_.Redraw(shown_);
        redraw_ = false;
      }
      if (!program_over_ && machine_.finished()) {
        // The last screen is published before finished is set: the next fetch shows it.
        program_over_ = true;
        exit_code_ = machine_.exit_code();
      }
    }
    machine_.Stop();
    audio_.Close();
    return exit_code_;
  }

 private:
  void OpenAudio() {
    std::string error;
    bool opened = false;
    {
      // Sound libraries (ALSA's above all) print their own complaints while SDL probes
      // them; the viewer gets one line from us instead.
      QuietStderr quiet;
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
      } else {
        opened = audio_.Open(audio_ring_, error);
      }
    }
    if (!opened) std::fprintf(stderr, "quirn: no sound: %s\n", error.c_str());
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        // Closing the window ends the run at once; a stopped program exits with 0.
        quit_ = true;
        if (!program_over_) exit_code_ = 0;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          redraw_ = true;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
        video_.OnRenderReset(false);
        redraw_ = true;
        break;
      case SDL_RENDER_DEVICE_RESET:
        video_.OnRenderReset(true);
        redraw_ = true;
        break;
      case SDL_KEYDOWN:
        OnKeyDown(event.key);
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
    if (program_over_) {
      // After the end, the last screen stays until the viewer presses a key.
      if (key.repeat == 0 && MapKey(key.keysym.scancode, ModifiersOf(key.keysym.mod))) {
        quit_ = true;
      }
      return;
    }
    // Held keys repeat, as the keyboard's typematic repeat does.
    if (const std::optional<PcKey> pc_key =
            MapKey(key.keysym.scancode, ModifiersOf(key.keysym.mod))) {
      keys_.Push(*pc_key);
    }
  }

  const Options& options_;
  FrameBuffer frames_;
  KeyRing keys_;
  AudioRing audio_ring_;  // the music's way to the device; the callback plays silence when empty
  VideoOutput video_;
  AudioOutput audio_;  // after audio_ring_, so the device closes before the ring goes
  MachineThread machine_;
  const pc::Frame* shown_ = nullptr;
  bool quit_ = false;
  bool redraw_ = false;
  bool program_over_ = false;
  int exit_code_ = 0;
};

}  // namespace

int RunWindow(const Options& options, const std::filesystem::path& executable) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "quirn: cannot open a window: %s\n", SDL_GetError());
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
