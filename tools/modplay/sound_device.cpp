/*
 * Plays the host's ring through SDL, whose functions are looked up at run time instead of linked.
 * Open works in steps (load, bind, initialise, open, start) and leaves its progress in Library,
 * whose destructor undoes just the steps that were reached. Once the device is unpaused, SDL calls
 * Callback from its own thread, and the playout account moves frames from the ring into the device
 * buffer. The ring is held by pointer, so it must outlive this object.
 */
#include "sound_device.h"

#include <dlfcn.h>

namespace modplay {

struct SoundDevice::Library {
  void* handle = nullptr;
  decltype(&SDL_Init) init = nullptr;
  decltype(&SDL_Quit) quit = nullptr;
  decltype(&SDL_GetError) get_error = nullptr;
  decltype(&SDL_OpenAudioDevice) open_device = nullptr;
  decltype(&SDL_PauseAudioDevice) pause_device = nullptr;
  decltype(&SDL_CloseAudioDevice) close_device = nullptr;
  decltype(&SDL_PumpEvents) pump_events = nullptr;
  decltype(&SDL_PeepEvents) peep_events = nullptr;

  bool initialised = false;
  SDL_AudioDeviceID device = 0;
  host::AudioRing* ring = nullptr;
  int device_frames = 0;
  host::Playout playout;

  // The device closes first, which ends the callbacks that use ring and playout. The library is
  // unloaded last, since the other two calls run code inside it.
  ~Library() {
    if (device != 0) close_device(device);
    if (initialised) quit();
    if (handle != nullptr) dlclose(handle);
  }

  template <typename F>
  bool Bind(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
  }

  static void Callback(void* user_data, Uint8* stream, int length_bytes) {
    auto* self = static_cast<Library*>(user_data);
    // SDL counts in bytes: at 4 bytes per stereo S16 frame, 4096 bytes ask for 1024 frames.
    const int frame_count = length_bytes / static_cast<int>(sizeof(host::StereoFrame));
    self->playout.Fill(*self->ring, reinterpret_cast<host::StereoFrame*>(stream), frame_count,
                       host::SteadyNowNs());
  }
};

SoundDevice::SoundDevice() : library_(std::make_unique<Library>()) {}
SoundDevice::~SoundDevice() = default;

bool SoundDevice::Open(host::AudioRing& ring, int device_frames, std::string& error) {
  Library& sdl = *library_;
  sdl.handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (sdl.handle == nullptr) {
    error = std::string("cannot load the sound library: ") + dlerror();
    return false;
  }
  if (!sdl.Bind(sdl.init, "SDL_Init") || !sdl.Bind(sdl.quit, "SDL_Quit") ||
      !sdl.Bind(sdl.get_error, "SDL_GetError") ||
      !sdl.Bind(sdl.open_device, "SDL_OpenAudioDevice") ||
      !sdl.Bind(sdl.pause_device, "SDL_PauseAudioDevice") ||
      !sdl.Bind(sdl.close_device, "SDL_CloseAudioDevice") ||
      !sdl.Bind(sdl.pump_events, "SDL_PumpEvents") ||
      !sdl.Bind(sdl.peep_events, "SDL_PeepEvents")) {
    error = "the sound library lacks a function this program needs";
    return false;
  }
  if (sdl.init(SDL_INIT_AUDIO) != 0) {
    error = sdl.get_error();
    return false;
  }
  sdl.initialised = true;
  sdl.ring = &ring;
  SDL_AudioSpec want{};
  want.freq = host::kAudioRateHz;
  want.format = AUDIO_S16SYS;
  want.channels = host::kAudioChannels;
  // SDL takes the buffer size in 16 bits, so device_frames must not exceed 65535.
  want.samples = static_cast<Uint16>(device_frames);
  want.callback = &Library::Callback;
  want.userdata = &sdl;
  SDL_AudioSpec have{};
  // Only the buffer size may change: the library converts for a device that wants another
  // format, so the ring always holds 48 kHz stereo S16.
  sdl.device = sdl.open_device(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (sdl.device == 0) {
    error = sdl.get_error();
    return false;
  }
  sdl.device_frames = have.samples;
  // SDL opens a device paused. The account starts before the unpausing, so the first callback
  // already finds it running.
  sdl.playout.Start(host::SteadyNowNs());
  sdl.pause_device(sdl.device, 0);
  return true;
}

int SoundDevice::device_frames() const {
  return library_->device_frames;
}

host::Playout& SoundDevice::playout() {
  return library_->playout;
}

bool SoundDevice::QuitRequested() {
  Library& sdl = *library_;
  // Until Open has initialised SDL, the function pointers below may still be null.
  if (!sdl.initialised) return false;
  sdl.pump_events();
  SDL_Event event;
  // Peeping does not gather events itself, hence the pump before it. SDL_GETEVENT removes the
  // event, so one quit request is reported once.
  return sdl.peep_events(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

}  // namespace modplay
