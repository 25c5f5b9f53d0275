// The pacing decision from the callback's account: plain arithmetic, no clock of its own.
#include "host/audio/audio_pacer.h"

#include <algorithm>

#include "pc/time.h"

namespace host {
namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;

}  // namespace

int64_t AudioPacer::StallNs() const {
  // Four device periods, and never less than a quarter second (some devices call back in
  // bursts).
  const int64_t period_ns = int64_t{latency_.device_frames} * kNsPerSecond / kAudioRateHz;
  return std::max(kMinStallNs, 4 * period_ns);
}

int64_t AudioPacer::UnheardFrames(size_t queued_frames, const PlayoutReading& playout,
                                  int64_t now_ns) const {
  const int64_t since_ns = std::max<int64_t>(0, now_ns - playout.at_ns);
  const int64_t played = since_ns * kAudioRateHz / kNsPerSecond;
  const int64_t in_device = std::max<int64_t>(0, latency_.device_frames - played);
  return static_cast<int64_t>(queued_frames) + in_device;
}

AudioPacer::Decision AudioPacer::Decide(size_t queued_frames, const PlayoutReading& playout,
                                        int64_t now_ns) const {
  if (now_ns - playout.at_ns > StallNs()) return {Verdict::kStalled, 0};
  const int64_t excess = UnheardFrames(queued_frames, playout, now_ns) - latency_.total_frames();
  if (excess <= 0) return {Verdict::kGo, 0};
  const int64_t wait_ns = excess * kNsPerSecond / kAudioRateHz;
  return {Verdict::kWait, std::clamp<int64_t>(wait_ns, 100'000, kMaxWaitNs)};
}

bool AudioPacer::Behind(size_t queued_frames, const PlayoutReading& playout, int64_t now_ns) const {
  return UnheardFrames(queued_frames, playout, now_ns) < latency_.device_frames;
}

}  // namespace host
