// The window's sound: an SDL audio device at 48 kHz, stereo, signed 16-bit, fed from a
// lock-free ring of sample frames. The machine thread is the ring's producer (the card's
// output, resampled to the device rate); the device's callback thread is its consumer and
// plays silence for whatever the ring does not hold.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "host/spsc_ring.h"

namespace host {

constexpr int kAudioRateHz = 48'000;
constexpr int kAudioChannels = 2;
constexpr int kAudioBufferFrames = 1024;  // per callback, about 21 ms

struct StereoFrame {
  int16_t left = 0;
  int16_t right = 0;
};

// About a third of a second at 48 kHz: enough to ride out a slow frame on the machine side.
using AudioRing = SpscRing<StereoFrame, 16384>;

// Fills out with frame_count frames from ring, silence after the ring runs dry; returns the
// number of frames that came from the ring. The callback's whole work, kept apart for tests.
int FillAudio(AudioRing& ring, StereoFrame* out, int frame_count);

class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput() { Close(); }
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the default device and starts it; false with SDL's reason in error otherwise.
  // Needs SDL_INIT_AUDIO.
  bool Open(AudioRing& ring, std::string& error);
  void Close();
  bool is_open() const { return device_ != 0; }
  int rate_hz() const { return rate_hz_; }

 private:
  static void Callback(void* user_data, Uint8* stream, int length_bytes);

  SDL_AudioDeviceID device_ = 0;
  AudioRing* ring_ = nullptr;
  int rate_hz_ = 0;
};

}  // namespace host
