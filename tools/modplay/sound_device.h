// The sound device for real-time play. The sound library is loaded only here, when a device
// is opened, so that rendering to a file never loads it (nor the many libraries it needs).
// The device plays 48 kHz stereo from the host's ring and keeps the host's playout account,
// which the host's pacer reads.
#pragma once

#include <memory>
#include <string>

#include "host/audio/audio_output.h"

namespace modplay {

class SoundDevice {
 public:
  SoundDevice();
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  // Loads the sound library, starts its audio and opens the default device with a buffer of
  // about device_frames. False with the reason in error otherwise.
  bool Open(host::AudioRing& ring, int device_frames, std::string& error);
  // The buffer the device gave us, in frames.
  int device_frames() const;
  host::Playout& playout();
  // Whether the sound library saw a quit request (it turns SIGINT and SIGTERM into one when
  // its own handlers are in place).
  bool QuitRequested();

 private:
  struct Library;
  std::unique_ptr<Library> library_;
};

}  // namespace modplay
