// The window's sound: an SDL audio device at 48 kHz, stereo, signed 16-bit, fed from a
// lock-free ring of sample frames. The machine thread is the ring's producer (the card's
// output, resampled to the device rate); the device's callback thread is its consumer and
// plays silence for whatever the ring does not hold. The callback also keeps the account
// the machine thread paces itself by (Playout) and carries out its requests to drop what
// is queued (pause, fast-forward) with a short fade instead of a click.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "host/audio/spsc_ring.h"

namespace host {

constexpr int kAudioRateHz = 48'000;
constexpr int kAudioChannels = 2;
constexpr int kAudioBufferFrames = 1024;  // per callback, about 21 ms, unless asked otherwise
// Frames over which queued sound fades out when it is dropped, and fades in after silence.
constexpr int kAudioFadeFrames = 240;  // 5 ms

struct StereoFrame {
  int16_t left = 0;
  int16_t right = 0;
};

// About 0.68 s at 48 kHz: room for the longest latency asked for plus a slow frame.
using AudioRing = SpscRing<StereoFrame, 32768>;

// How --audio-latency is spent: the device's own buffer (a power of two frames, SDL's rule,
// at most half the latency) and the sound the machine keeps queued in the ring on top of
// it. The ring target is never below the device buffer, so the ring always holds a whole
// callback's worth when the device asks.
struct AudioLatency {
  int device_frames = kAudioBufferFrames;
  int ring_target_frames = kAudioBufferFrames;
  int total_frames() const { return device_frames + ring_target_frames; }
};
AudioLatency SplitAudioLatency(int latency_ms);

// Fills out with frame_count frames from ring, silence after the ring runs dry; returns the
// number of frames that came from the ring.
int FillAudio(AudioRing& ring, StereoFrame* out, int frame_count);

// The callback's account of the ring: frames taken so far and the host time of the last
// callback (steady clock, nanoseconds). Valid readings come in consistent pairs.
struct PlayoutReading {
  uint64_t taken_frames = 0;
  int64_t at_ns = 0;
};

class Playout {
 public:
  // Producer side (the machine thread): drop everything pushed before pushed_frames (a
  // count of frames pushed since the ring was made) at the next callback, fading out.
  void RequestFlush(uint64_t pushed_frames) {
    flush_mark_.store(pushed_frames, std::memory_order_release);
  }
  PlayoutReading Read() const;

  // Consumer side: the callback's whole work at host time now_ns. Returns the frames that
  // came from the ring (faded ones included).
  int Fill(AudioRing& ring, StereoFrame* out, int frame_count, int64_t now_ns);
  // The device starts now: as if a callback had just run.
  void Start(int64_t now_ns) { Record(now_ns); }

 private:
  void Record(int64_t now_ns);

  uint64_t taken_frames_ = 0;  // the callback's own count
  std::atomic<uint64_t> flush_mark_{0};
  // A sequence lock: odd while the pair below is being written.
  std::atomic<uint32_t> sequence_{0};
  std::atomic<uint64_t> shared_taken_{0};
  std::atomic<int64_t> shared_at_ns_{0};
};

int64_t SteadyNowNs();

class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput() { Close(); }
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the default device with a buffer of device_frames and starts it; false with
  // SDL's reason in error otherwise. Needs SDL_INIT_AUDIO.
  bool Open(AudioRing& ring, std::string& error, int device_frames = kAudioBufferFrames);
  void Close();
  bool is_open() const { return device_ != 0; }
  SDL_AudioDeviceID device_id() const { return device_; }
  int rate_hz() const { return rate_hz_; }
  // The buffer SDL gave us, in frames (it may differ from the one asked for).
  int device_frames() const { return device_frames_; }
  Playout& playout() { return playout_; }

 private:
  static void Callback(void* user_data, Uint8* stream, int length_bytes);

  SDL_AudioDeviceID device_ = 0;
  AudioRing* ring_ = nullptr;
  int rate_hz_ = 0;
  int device_frames_ = 0;
  Playout playout_;
};

}  // namespace host
