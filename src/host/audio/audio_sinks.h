// The observers that take the sound card's output off the machine: AudioFeed resamples it
// into the window's ring for the audio device, WavRecorder resamples it into a WAV file.
// Both run on the machine's thread; neither changes what the machine does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/audio/audio_output.h"
#include "host/audio/gus_low_pass.h"
#include "host/audio/resampler.h"
#include "host/audio/wav_writer.h"
#include "pc/observer.h"

namespace host {

// Frames of silence put ahead of the sound whenever the device has run dry, so that the
// card's block-wise output (a block per flush) reaches the device as a steady stream. The
// window sizes it to the device's buffer instead.
constexpr size_t kAudioLeadFrames = 2048;  // about 43 ms at 48 kHz
// What the feed holds back while the ring is full before it gives up the oldest.
constexpr size_t kAudioMaxPendingFrames = kAudioRateHz;

// The sound after silence (the start, a pause, fast-forward, an underrun) fades in over
// kAudioFadeFrames, so that it does not start with a click.
class AudioFeed : public pc::MachineObserver {
 public:
  // With a playout, Flush() also drops what the ring holds (the device's callback does it).
  // low_pass: the card's analogue output stage (GusFilterForListening).
  explicit AudioFeed(AudioRing& ring, Playout* playout = nullptr,
                     size_t lead_frames = kAudioLeadFrames, bool low_pass = false)
      : ring_(ring),
        playout_(playout),
        lead_frames_(lead_frames),
        stage_(low_pass),
        resampler_(kAudioRateHz) {}

  void OnAudio(const pc::AudioBlock& block) override;
  // Pushes what is held back into the ring, as far as it fits.
  void Drain();
  // While muted, the card's blocks are dropped: nothing is queued.
  void set_muted(bool muted) { muted_ = muted; }
  bool muted() const { return muted_; }
  // Drops what is held back, and asks the device to drop (fading out) what the ring holds.
  void Flush();
  // Frames converted but not yet in the ring.
  size_t pending_frames() const { return (pending_.size() - pending_head_) / 2; }
  // Everything queued ahead of the device: the ring and what is held back.
  size_t queued_frames() const { return ring_.size() + pending_frames(); }
  uint64_t pushed_frames() const { return pushed_frames_; }
  uint64_t dropped_frames() const { return dropped_frames_; }

 private:
  void FadeIn(size_t first_value);

  AudioRing& ring_;
  Playout* playout_;
  size_t lead_frames_;
  GusOutputStage stage_;
  Resampler resampler_;
  std::vector<int16_t> pending_;  // interleaved; pending_head_ values already pushed
  size_t pending_head_ = 0;
  uint64_t pushed_frames_ = 0;
  uint64_t dropped_frames_ = 0;
  int fade_in_done_ = kAudioFadeFrames;  // frames of the current fade-in already scaled
  bool muted_ = false;
  bool restart_ = false;  // flushed: the next sound starts with a lead-in and a fade-in
};

// The card's output for a whole run, resampled to kAudioRateHz. Virtual time 0 is the
// file's first frame: output that starts later is preceded by silence.
class WavRecorder : public pc::MachineObserver {
 public:
  // low_pass: the card's analogue output stage (GusFilterForLossless).
  explicit WavRecorder(bool low_pass = false) : stage_(low_pass), resampler_(kAudioRateHz) {}

  // Creates the file; false with a one-line error() otherwise.
  bool Open(const std::filesystem::path& path);
  void OnAudio(const pc::AudioBlock& block) override;
  // Writes the converter's tail and fixes the header; false with a one-line error().
  bool Finish();
  // Drops the file (a run that did not finish); the previous file stays.
  void Abandon() { writer_.Abandon(); }
  const std::string& error() const { return error_.empty() ? writer_.error() : error_; }
  uint64_t frame_count() const { return writer_.frame_count(); }

 private:
  void Convert(int rate_hz, const int16_t* samples, size_t frame_count);

  GusOutputStage stage_;
  Resampler resampler_;
  WavWriter writer_;
  std::vector<int16_t> converted_;
  std::string error_;
  bool started_ = false;
};

}  // namespace host
