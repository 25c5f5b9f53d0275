// The audio device and its callback.
#include "host/audio/audio_output.h"

namespace host {

bool AudioOutput::Open(AudioRing& ring, std::string& error, int device_frames) {
  Close();
  ring_ = &ring;
  SDL_AudioSpec want{};
  want.freq = kAudioRateHz;
  want.format = AUDIO_S16SYS;
  want.channels = kAudioChannels;
  want.samples = static_cast<Uint16>(device_frames);
  want.callback = &AudioOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Only the buffer size may change: SDL converts if the device wants another format, so
  // the ring always holds 48 kHz stereo S16.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    error = SDL_GetError();
    ring_ = nullptr;
    return false;
  }
  rate_hz_ = have.freq;
  device_frames_ = have.samples;
  playout_.Start(SteadyNowNs());
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutput::Close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  ring_ = nullptr;
}

void AudioOutput::Callback(void* user_data, Uint8* stream, int length_bytes) {
  auto* self = static_cast<AudioOutput*>(user_data);
  const int frame_count = length_bytes / static_cast<int>(sizeof(StereoFrame));
  self->playout_.Fill(*self->ring_, reinterpret_cast<StereoFrame*>(stream), frame_count,
                      SteadyNowNs());
}

}  // namespace host
