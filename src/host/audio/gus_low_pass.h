// The card's analogue output stage: the GF1's line out passes through an op-amp stage that
// rolls off the highs, so the card never sounds as bright as its raw digital mix. Modelled
// as a 2nd-order Butterworth low-pass at about 8 kHz, applied at the card's own output rate
// (which follows the number of active voices) before any resampling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/observer.h"

namespace host {

constexpr double kGusLowPassCutoffHz = 8'000;

class GusLowPass {
 public:
  // Filters frame_count interleaved stereo frames at rate_hz from in to out (which may be
  // the same buffer). The state carries over from call to call, so a stream filtered in
  // blocks is the same as one filtered whole; a new rate recomputes the coefficients.
  void Process(int rate_hz, const int16_t* in, int16_t* out, size_t frame_count);
  // Back to silence (a cut in the stream).
  void Reset();

 private:
  void Design(int rate_hz);

  int rate_hz_ = 0;
  // Transposed direct form II: y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y.
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float s1_[2] = {0, 0};
  float s2_[2] = {0, 0};
};

// Audio blocks through the low-pass, into a buffer of its own: the block a sink sees when
// the filter is on (the card's samples untouched when it is off).
class GusOutputStage {
 public:
  explicit GusOutputStage(bool enabled) : enabled_(enabled) {}
  bool enabled() const { return enabled_; }
  // The block as heard through the output stage; valid until the next call.
  pc::AudioBlock Apply(const pc::AudioBlock& block);
  void Reset() { filter_.Reset(); }

 private:
  bool enabled_;
  GusLowPass filter_;
  std::vector<int16_t> samples_;
};

// An observer that passes everything on to another, the card's sound through the output
// stage: how a sink that knows nothing of the filter (the video recorder) hears the card.
class LowPassedObserver : public pc::MachineObserver {
 public:
  explicit LowPassedObserver(pc::MachineObserver& inner) : inner_(inner), stage_(true) {}

  bool WantsFrame(int64_t start_ps, int64_t end_ps) override {
    return inner_.WantsFrame(start_ps, end_ps);
  }
  void OnFrame(const pc::Frame& frame) override { inner_.OnFrame(frame); }
  void OnFrameBoundary(int64_t time_ps) override { inner_.OnFrameBoundary(time_ps); }
  void OnDemoEvent(const pc::DemoEvent& event) override { inner_.OnDemoEvent(event); }
  void OnAudio(const pc::AudioBlock& block) override { inner_.OnAudio(stage_.Apply(block)); }

 private:
  pc::MachineObserver& inner_;
  GusOutputStage stage_;
};

}  // namespace host
