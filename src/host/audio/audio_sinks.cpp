// The card's blocks through the resampler, into the device ring or the WAV file.
#include "host/audio/audio_sinks.h"

#include <algorithm>

#include "pc/time.h"

namespace host {
void AudioFeed::OnAudio(const pc::AudioBlock& block) {
  if (muted_) return;
  if (pending_head_ == pending_.size()) {
    pending_.clear();
    pending_head_ = 0;
  }
  if (restart_ || (ring_.size() == 0 && pending_frames() == 0)) {
    // After a flush the ring may still hold sound the device is about to drop: the new
    // sound starts afresh all the same.
    restart_ = false;
    pending_.resize(pending_.size() + lead_frames_ * 2, 0);
    fade_in_done_ = 0;
  }
  const size_t first_new = pending_.size();
  resampler_.Process(block.rate_hz, stage_.Apply(block).samples, block.frame_count, pending_);
  if (fade_in_done_ < kAudioFadeFrames) FadeIn(first_new);
  Drain();
  if (pending_frames() > kAudioMaxPendingFrames) {
    // Nobody is playing the ring (no device, or it stalled): keep the newest second.
    const size_t excess = pending_frames() - kAudioMaxPendingFrames;
    pending_head_ += excess * 2;
    dropped_frames_ += excess;
  }
}

void AudioFeed::FadeIn(size_t first_value) {
  for (size_t i = first_value; i < pending_.size() && fade_in_done_ < kAudioFadeFrames; i += 2) {
    const int gain = fade_in_done_ + 1;
    pending_[i] = static_cast<int16_t>(pending_[i] * gain / (kAudioFadeFrames + 1));
    pending_[i + 1] = static_cast<int16_t>(pending_[i + 1] * gain / (kAudioFadeFrames + 1));
    ++fade_in_done_;
  }
}

void AudioFeed::Flush() {
  pending_.clear();
  pending_head_ = 0;
  restart_ = true;
  if (playout_ != nullptr) playout_->RequestFlush(pushed_frames_);
}

void AudioFeed::Drain() {
  const size_t frames = pending_frames();
  if (frames == 0) return;
  const auto* first = reinterpret_cast<const StereoFrame*>(pending_.data() + pending_head_);
  static_assert(sizeof(StereoFrame) == 2 * sizeof(int16_t));
  const size_t pushed = ring_.PushMany(first, frames);
  pushed_frames_ += pushed;
  pending_head_ += pushed * 2;
  if (pending_head_ == pending_.size()) {
    pending_.clear();
    pending_head_ = 0;
  }
}

bool WavRecorder::Open(const std::filesystem::path& path) {
  if (!resampler_.ok()) {
    error_ = std::string("quirn: no resampler: ") + resampler_.error();
    return false;
  }
  return writer_.Open(path, kAudioRateHz);
}

void WavRecorder::Convert(int rate_hz, const int16_t* samples, size_t frame_count) {
  converted_.clear();
  const pc::AudioBlock heard = stage_.Apply(pc::AudioBlock{rate_hz, 0, samples, frame_count});
  resampler_.Process(rate_hz, heard.samples, frame_count, converted_);
  writer_.Write(converted_.data(), converted_.size() / 2);
}

void WavRecorder::OnAudio(const pc::AudioBlock& block) {
  if (!writer_.is_open() || block.rate_hz <= 0) return;
  if (!started_) {
    started_ = true;
    // Silence from virtual time 0 to the first block, at that block's rate.
    const int64_t lead_frames = static_cast<int64_t>(static_cast<__int128>(block.start_ps) *
                                                     block.rate_hz / pc::kPsPerSecond);
    const std::vector<int16_t> zeros(4096 * 2, 0);
    for (int64_t done = 0; done < lead_frames;) {
      const int64_t n = std::min<int64_t>(4096, lead_frames - done);
      Convert(block.rate_hz, zeros.data(), static_cast<size_t>(n));
      done += n;
    }
  }
  Convert(block.rate_hz, block.samples, block.frame_count);
}

bool WavRecorder::Finish() {
  if (!writer_.is_open()) return error().empty();
  converted_.clear();
  resampler_.Finish(converted_);
  writer_.Write(converted_.data(), converted_.size() / 2);
  return writer_.Close();
}

}  // namespace host
