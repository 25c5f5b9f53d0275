// Pacing to the sound device: when the machine may go on, how long it waits, when the
// device counts as stalled and when the sound is about to run dry.
#include "host/audio/audio_pacer.h"

#include <gtest/gtest.h>

namespace host {
namespace {

constexpr int64_t kMs = 1'000'000;

TEST(AudioPacer, GoesWaitsOrGivesUpByTheSoundNotYetHeard) {
  // 40 ms: a 512-frame device buffer and 1408 frames in the ring, 1920 in all.
  const AudioPacer pacer(SplitAudioLatency(40));
  struct Case {
    size_t queued_frames;
    int64_t since_callback_ns;
    AudioPacer::Verdict verdict;
    int64_t wait_ns;
  };
  using V = AudioPacer::Verdict;
  const Case kCases[] = {
      {0, 0, V::kGo, 0},                      // start-up: run ahead
      {1408, 0, V::kGo, 0},                   // exactly the target with a full device buffer
      {1409, 0, V::kWait, 100'000},           // a frame over: the shortest wait
      {1450, 0, V::kWait, 875'000},           // 42 frames over
      {3000, 0, V::kWait, 5 * kMs},           // far over: looks again after the longest wait
      {1600, 5 * kMs, V::kGo, 0},             // the device has played 240 of its 512 since
      {1700, 5 * kMs, V::kWait, 1'083'333},   // 52 frames over
      {2000, 20 * kMs, V::kWait, 1'666'666},  // the device buffer is spent: 80 over
      {100, 300 * kMs, V::kStalled, 0},       // no callback for 300 ms
  };
  const int64_t now_ns = 10'000 * kMs;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.queued_frames << " " << c.since_callback_ns);
    const PlayoutReading playout{0, now_ns - c.since_callback_ns};
    const AudioPacer::Decision decision = pacer.Decide(c.queued_frames, playout, now_ns);
    EXPECT_EQ(decision.verdict, c.verdict);
    EXPECT_EQ(decision.wait_ns, c.wait_ns);
  }
}

TEST(AudioPacer, BehindWhenLessThanADeviceBufferIsLeft) {
  const AudioPacer pacer(SplitAudioLatency(40));
  const int64_t now_ns = 1000 * kMs;
  EXPECT_FALSE(pacer.Behind(1408, PlayoutReading{0, now_ns}, now_ns));
  EXPECT_FALSE(pacer.Behind(600, PlayoutReading{0, now_ns - 20 * kMs}, now_ns));
  EXPECT_TRUE(pacer.Behind(500, PlayoutReading{0, now_ns - 20 * kMs}, now_ns));
  EXPECT_TRUE(pacer.Behind(0, PlayoutReading{0, now_ns - 8 * kMs}, now_ns));  // 128 left
}

}  // namespace
}  // namespace host
