// The audio callback's work: samples from the ring first, silence for the rest.
#include "host/audio_output.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace host
