// The stretch of the card's output that quirn-modplay puts out: from the moment the song
// starts (the virtual loading time before it is left out unless kept) to the end of a
// chosen length, over whose last moments the sound fades out instead of stopping dead.
// Blocks are passed on with their times counted from that start.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pc/observer.h"

namespace modplay {

class MusicWindow : public pc::MachineObserver {
 public:
  // The fade at the end of a chosen length (at most half of it).
  static constexpr int64_t kFadePs = 500'000'000'000;

  // keep_load: the loading time is kept (every block passed on at its own time); otherwise
  // what comes before Begin is dropped and times are counted from Begin's origin.
  MusicWindow(pc::MachineObserver& target, bool keep_load)
      : target_(target), keep_load_(keep_load) {}

  // The song starts at origin_ps. With a length, the sound ends length_ps later, fading
  // over its last moments.
  void Begin(int64_t origin_ps, std::optional<int64_t> length_ps);
  void OnAudio(const pc::AudioBlock& block) override;

 private:
  pc::MachineObserver& target_;
  bool begun_ = false;
  bool keep_load_ = false;
  int64_t origin_ps_ = 0;          // the song's start on the machine's clock
  int64_t shift_ps_ = 0;           // subtracted from block times
  std::optional<int64_t> end_ps_;  // machine clock
  int64_t fade_ps_ = 0;
  std::vector<int16_t> scratch_;
};

}  // namespace modplay
