// The observers that take the sound card's output off the machine: AudioFeed resamples it
// into the window's ring for the audio device, WavRecorder resamples it into a WAV file.
// Both run on the machine's thread; neither changes what the machine does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/audio_output.h"
#include "host/resampler.h"
#include "host/wav_writer.h"
#include "pc/observer.h"

namespace host {

// Frames of silence put ahead of the sound whenever the device has run dry, so that the
// card's block-wise output (a block per flush) reaches the device as a steady stream.
constexpr size_t kAudioLeadFrames = 2048;  // about 43 ms at 48 kHz
// What the feed holds back while the ring is full before it gives up the oldest.
constexpr size_t kAudioMaxPendingFrames = kAudioRateHz;

class AudioFeed : public pc::MachineObserver {
 public:
  explicit AudioFeed(AudioRing& ring) : ring_(ring), resampler_(kAudioRateHz) {}

  void OnAudio(const pc::AudioBlock& block) override;
  // Pushes what is held back into the ring, as far as it fits.
  void Drain();
  // Frames converted but not yet in the ring.
  size_t pending_frames() const { return (pending_.size() - pending_head_) / 2; }
  uint64_t dropped_frames() const { return dropped_frames_; }

 private:
  AudioRing& ring_;
  Resampler resampler_;
  std::vector<int16_t> pending_;  // interleaved; pending_head_ values already pushed
  size_t pending_head_ = 0;
  uint64_t dropped_frames_ = 0;
};

// The card's output for a whole run, resampled to kAudioRateHz. Virtual time 0 is the
// file's first frame: output that starts later is preceded by silence.
class WavRecorder : public pc::MachineObserver {
 public:
  WavRecorder() : resampler_(kAudioRateHz) {}

  // Creates the file; false with a one-line error() otherwise.
  bool Open(const std::filesystem::path& path);
  void OnAudio(const pc::AudioBlock& block) override;
  // Writes the converter's tail and fixes the header; false with a one-line error().
  bool Finish();
  const std::string& error() const { return error_.empty() ? writer_.error() : error_; }
  uint64_t frame_count() const { return writer_.frame_count(); }

 private:
  void Convert(int rate_hz, const int16_t* samples, size_t frame_count);

  Resampler resampler_;
  WavWriter writer_;
  std::vector<int16_t> converted_;
  std::string error_;
  bool started_ = false;
};

}  // namespace host
