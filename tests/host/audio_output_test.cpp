// The audio callback's work: samples from the ring first, silence for the rest; a flush
// fades out and drops exactly what was queued before it; the callback's account; and how
// the latency is split between the device and the ring.
#include "host/audio/audio_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace host {
namespace {

TEST(AudioOutput, FillsFromTheRingThenSilence) {
  auto ring = std::make_unique<AudioRing>();
  for (int16_t i = 1; i <= 3; ++i)
    ASSERT_TRUE(ring->Push(StereoFrame{i, static_cast<int16_t>(-i)}));
  StereoFrame out[5];
  for (StereoFrame& frame : out) frame = StereoFrame{77, 77};
  EXPECT_EQ(FillAudio(*ring, out, 5), 3);
  EXPECT_EQ(out[0].left, 1);
  EXPECT_EQ(out[2].right, -3);
  EXPECT_EQ(out[3].left, 0);
  EXPECT_EQ(out[4].right, 0);
  // An empty ring (no music yet): all silence.
  for (StereoFrame& frame : out) frame = StereoFrame{77, 77};
  EXPECT_EQ(FillAudio(*ring, out, 5), 0);
  for (const StereoFrame& frame : out) EXPECT_EQ(frame.left | frame.right, 0);
}

TEST(AudioLatency, DevicePowerOfTwoAtMostHalfAndTheRingTheRest) {
  struct Case {
    int latency_ms;
    int device_frames;
    int ring_target_frames;
  };
  const Case kCases[] = {
      {10, 128, 352},      // the shortest: the smallest device buffer
      {40, 512, 1408},     // the default: 10.7 ms in the device, 29.3 ms queued
      {100, 2048, 2752},   //
      {500, 8192, 15808},  // the longest: SDL's largest buffer we ask for
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.latency_ms);
    const AudioLatency latency = SplitAudioLatency(c.latency_ms);
    EXPECT_EQ(latency.device_frames, c.device_frames);
    EXPECT_EQ(latency.ring_target_frames, c.ring_target_frames);
    EXPECT_EQ(latency.total_frames(), c.latency_ms * 48);
    EXPECT_LE(latency.total_frames() + 2048, int(AudioRing::capacity()) + 8192);
  }
}

TEST(Playout, AFlushFadesOutAndDropsOnlyWhatCameBeforeIt) {
  auto ring = std::make_unique<AudioRing>();
  Playout playout;
  playout.Start(1000);
  EXPECT_EQ(playout.Read().at_ns, 1000);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(ring->Push(StereoFrame{10000, -10000}));
  StereoFrame out[512];
  EXPECT_EQ(playout.Fill(*ring, out, 100, 2000), 100);
  EXPECT_EQ(out[99].left, 10000);
  playout.RequestFlush(1000);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(ring->Push(StereoFrame{5000, 5000}));

  EXPECT_EQ(playout.Fill(*ring, out, 512, 3000), kAudioFadeFrames);
  // A steady fall from the level to silence, then silence.
  EXPECT_GT(out[0].left, 9900);
  EXPECT_LT(out[0].right, -9900);
  for (int i = 1; i < kAudioFadeFrames; ++i) ASSERT_LT(out[i].left, out[i - 1].left) << i;
  EXPECT_LT(out[kAudioFadeFrames - 1].left, 100);
  for (int i = kAudioFadeFrames; i < 512; ++i) ASSERT_EQ(out[i].left | out[i].right, 0) << i;
  // The sound pushed after the request stays.
  EXPECT_EQ(ring->size(), 50u);
  EXPECT_EQ(playout.Read().taken_frames, 1000u);
  EXPECT_EQ(playout.Read().at_ns, 3000);
  EXPECT_EQ(playout.Fill(*ring, out, 512, 4000), 50);
  EXPECT_EQ(out[0].left, 5000);
  EXPECT_EQ(playout.Read().taken_frames, 1050u);
}

}  // namespace
}  // namespace host
