/*
 * Cuts the card's blocks of stereo 16-bit frames to a window on the machine's clock, then re-times
 * and fades them before passing them to the target. Begin sets the window; OnAudio trims each
 * block to it by whole frames. The incoming samples are not written to: a block that reaches the
 * fade is copied into scratch_ first, so a target must not keep that pointer past the next block.
 */
#include "music_window.h"

#include <algorithm>

#include "pc/time.h"

namespace modplay {
namespace {

// The first frame of a block at rate_hz starting at start_ps whose time is at or after t.
size_t FirstFrameAt(int64_t start_ps, int rate_hz, int64_t t) {
  if (t <= start_ps) return 0;
  // In 64 bits the product would overflow after about 209 seconds at 44100 Hz.
  const __int128 span = static_cast<__int128>(t - start_ps) * rate_hz;
  // Rounding up leaves out a frame that begins before t: 1 ps after the start already gives frame
  // 1.
  return static_cast<size_t>((span + pc::kPsPerSecond - 1) / pc::kPsPerSecond);
}

}  // namespace

void MusicWindow::Begin(int64_t origin_ps, std::optional<int64_t> length_ps) {
  begun_ = true;
  origin_ps_ = origin_ps;
  shift_ps_ = keep_load_ ? 0 : origin_ps;
  if (length_ps) {
    end_ps_ = origin_ps + *length_ps;
    // A 0.6 s length fades over 0.3 s, so the fade cannot begin before the song does.
    fade_ps_ = std::min(kFadePs, *length_ps / 2);
  }
}

void MusicWindow::OnAudio(const pc::AudioBlock& block) {
  if (!begun_) {
    if (keep_load_) target_.OnAudio(block);
    return;
  }
  const size_t first = keep_load_ ? 0 : FirstFrameAt(block.start_ps, block.rate_hz, origin_ps_);
  size_t last = block.frame_count;
  if (end_ps_) last = std::min(last, FirstFrameAt(block.start_ps, block.rate_hz, *end_ps_));
  if (first >= last) return;
  pc::AudioBlock out = block;
  out.start_ps =
      block.start_ps + pc::PeriodsToPs(static_cast<int64_t>(first), block.rate_hz) - shift_ps_;
  out.samples = block.samples + 2 * first;
  out.frame_count = last - first;
  if (end_ps_) {
    const int64_t fade_from = *end_ps_ - fade_ps_;
    const int64_t block_end =
        block.start_ps + pc::PeriodsToPs(static_cast<int64_t>(last), block.rate_hz);
    if (block_end > fade_from) {
      scratch_.assign(out.samples, out.samples + 2 * out.frame_count);
      for (size_t f = 0; f < out.frame_count; ++f) {
        const int64_t t =
            block.start_ps + pc::PeriodsToPs(static_cast<int64_t>(first + f), block.rate_hz);
        if (t < fade_from) continue;
        // With a 0.5 s fade, a frame 0.125 s before the end gets gain 0.25.
        const double gain = static_cast<double>(*end_ps_ - t) / static_cast<double>(fade_ps_);
        for (int c = 0; c < 2; ++c) {
          int16_t& v = scratch_[2 * f + c];
          v = static_cast<int16_t>(static_cast<double>(v) * std::clamp(gain, 0.0, 1.0));
        }
      }
      out.samples = scratch_.data();
    }
  }
  target_.OnAudio(out);
}

}  // namespace modplay
