// The audio device and its callback.
#include "host/audio_output.h"

namespace host {

int FillAudio(AudioRing& ring, StereoFrame* out, int frame_count) {
  const int from_ring = static_cast<int>(ring.PopMany(out, static_cast<size_t>(frame_count)));
  for (int i = from_ring; i < frame_count; ++i) out[i] = StereoFrame{};
  return from_ring;
}

bool AudioOutput::Open(AudioRing& ring, std::string& error) {
  Close();
  ring_ = &ring;
  SDL_AudioSpec want{};
  want.freq = kAudioRateHz;
  want.format = AUDIO_S16SYS;
  want.channels = kAudioChannels;
  want.samples = kAudioBufferFrames;
  want.callback = &AudioOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts if the device wants another format, so the ring always
  // holds 48 kHz stereo S16.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    error = SDL_GetError();
    ring_ = nullptr;
    return false;
  }
  rate_hz_ = have.freq;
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
  FillAudio(*self->ring_, reinterpret_cast<StereoFrame*>(stream), frame_count);
}

}  // namespace host
