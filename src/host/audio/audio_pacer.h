// Pacing to the sound device: the machine runs ahead until the sound not yet heard (the
// ring, what the feed holds back, and what the device still has to play of the chunk it
// took last) reaches the latency target, and then waits for the device to play it. The
// device's consumption moves the clock, so the sound never drifts from the picture nor runs
// dry; between callbacks the device is taken to play at its nominal rate, which keeps the
// waits as smooth as the wall clock's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/audio/audio_output.h"

namespace host {

class AudioPacer {
 public:
  // A device whose callback has not run for this long has stalled.
  static constexpr int64_t kMinStallNs = 250'000'000;
  // The longest single wait: the thread looks at its requests (stop, pause) this often.
  static constexpr int64_t kMaxWaitNs = 5'000'000;

  explicit AudioPacer(const AudioLatency& latency) : latency_(latency) {}

  enum class Verdict { kGo, kWait, kStalled };
  struct Decision {
    Verdict verdict = Verdict::kGo;
    int64_t wait_ns = 0;  // with kWait
  };

  // The sound queued and not yet heard at now_ns, in frames.
  int64_t UnheardFrames(size_t queued_frames, const PlayoutReading& playout, int64_t now_ns) const;
  // Whether the machine may go on past a frame boundary at now_ns.
  Decision Decide(size_t queued_frames, const PlayoutReading& playout, int64_t now_ns) const;
  // The sound is about to run dry: frames that nobody needs to see should not be rendered.
  bool Behind(size_t queued_frames, const PlayoutReading& playout, int64_t now_ns) const;

  const AudioLatency& latency() const { return latency_; }

 private:
  int64_t StallNs() const;

  AudioLatency latency_;
};

}  // namespace host
