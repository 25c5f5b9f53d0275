// GF1 voice movement: frequency control to pitch, the one-shot end, loop wrap with period
// end - start, bidirectional reflection, and stopped voices holding their position.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pc/gus/gus.h"
#include "pc/gus_test_support.h"

namespace pc {
namespace {

using gus_test::GusRig;

constexpr uint32_t kSampleBase = 0x2000;

// Writes a signed 8-bit ramp 0, 1, 2, ... so a sample's value names its address.
void WriteRamp(GusRig& rig, uint32_t base, int count) {
  for (int i = 0; i < count; ++i)
    rig.Poke(base + static_cast<uint32_t>(i), static_cast<uint8_t>(i));
}

TEST(GusVoiceTest, LoopedSquareWaveHasTheFrequencyControlPitch) {
  struct Case {
    int voices;
    uint16_t frequency;  // register 0x01
    int period_bytes;
  };
  const Case kCases[] = {
      {20, 278, 64},   // the player's value for period 428
      {20, 1104, 32},  // period 108
      {14, 139, 16},
      {20, 0x0801, 100},  // bit 0 is ignored: step 2 samples
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "FC " << c.frequency << " voices " << c.voices);
    GusRig rig;
    rig.Start(c.voices);
    const int half = c.period_bytes / 2;
    for (int i = 0; i < c.period_bytes; ++i) {
      rig.Poke(kSampleBase + static_cast<uint32_t>(i), i < half ? 100 : static_cast<uint8_t>(-100));
    }
    rig.Select(0);
    rig.Reg16(0x09, 0xFFF0);
    rig.Reg8(0x0C, 0);
    rig.SetAddress(0x0A, kSampleBase);
    // The loop covers (start, end]: start one before the first sample, end at the last.
    rig.SetAddress(0x02, kSampleBase - 1);
    rig.SetAddress(0x04, kSampleBase + static_cast<uint32_t>(c.period_bytes) - 1);
    rig.Reg16(0x01, c.frequency);
    rig.Reg8(0x00, 0x08);
    const size_t first = rig.audio.frame_count();
    rig.RunPs(2 * kPsPerSecond);

    // Rising zero crossings, placed between frames by linear interpolation.
    std::vector<double> crossings;
    for (size_t f = first + 1; f < rig.audio.frame_count(); ++f) {
      const double a = rig.audio.left(f - 1);
      const double b = rig.audio.left(f);
      if (a < 0 && b >= 0) crossings.push_back(static_cast<double>(f - 1) + (-a) / (b - a));
    }
    ASSERT_GE(crossings.size(), 20u);
    const double rate = 617400.0 / c.voices;
    const double measured =
        rate * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
    const double expected = rate * ((c.frequency >> 1) / 512.0) / c.period_bytes;
    EXPECT_NEAR(measured / expected, 1.0, 0.001) << measured << " Hz vs " << expected;
  }
}

TEST(GusVoiceTest, OneShotStopsAtItsLastPositionNotPastTheEnd) {
  struct Case {
    uint16_t frequency;
    uint32_t end_offset;
    int frames_to_stop;       // the frame whose step would pass the end
    uint32_t final_position;  // address << 9 | fraction, relative to the start
  };
  const Case kCases[] = {
      {1024, 10, 11, 10u << 9},  // the sample at the end is played
      {1536, 10, 7, (9u << 9)},  // 1.5 per frame: 9.0 then 10.5 > 10
      {4096, 10, 3, (8u << 9)},  // 4 per frame: 8 then 12
      {1024, 0, 1, 0u},          // starting on the end
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "FC " << c.frequency << " end +" << c.end_offset);
    GusRig rig;
    rig.Start();
    rig.Select(1);
    rig.SetAddress(0x0A, kSampleBase);
    rig.SetAddress(0x04, kSampleBase + c.end_offset);
    rig.Reg16(0x01, c.frequency);
    rig.Reg8(0x00, 0x00);
    rig.RunFrames(c.frames_to_stop - 1);
    EXPECT_EQ(rig.Read8(0x80) & 0x01, 0);
    rig.RunFrames(1);
    EXPECT_EQ(rig.Read8(0x80) & 0x01, 0x01);
    EXPECT_EQ(rig.Position(), (kSampleBase << 9) + c.final_position);
    rig.RunFrames(50);
    EXPECT_EQ(rig.Position(), (kSampleBase << 9) + c.final_position);
  }
}

TEST(GusVoiceTest, LoopWrapsWithPeriodEndMinusStart) {
  struct Case {
    uint16_t frequency;
    uint32_t start_offset;
    uint32_t end_offset;
  };
  const Case kCases[] = {
      {1024, 4, 12},
      {1536, 3, 20},
      {700, 0, 5},
      {1024 * 12, 4, 12},  // a step longer than the loop folds back inside it
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "FC " << c.frequency);
    GusRig rig;
    rig.Start();
    rig.Select(2);
    rig.SetAddress(0x0A, kSampleBase + c.start_offset + 1);
    rig.SetAddress(0x02, kSampleBase + c.start_offset);
    rig.SetAddress(0x04, kSampleBase + c.end_offset);
    rig.Reg16(0x01, c.frequency);
    rig.Reg8(0x00, 0x08);
    const int32_t start = static_cast<int32_t>((kSampleBase + c.start_offset) << 9);
    const int32_t end = static_cast<int32_t>((kSampleBase + c.end_offset) << 9);
    const int32_t step = c.frequency >> 1;
    int32_t expected = static_cast<int32_t>(rig.Position());
    for (int frame = 0; frame < 200; ++frame) {
      rig.RunFrames(1);
      expected += step;
      while (expected > end) expected -= end - start;
      ASSERT_EQ(static_cast<int32_t>(rig.Position()), expected) << "frame " << frame;
      ASSERT_GT(expected, start);
    }
    EXPECT_EQ(rig.Read8(0x80) & 0x03, 0);
  }
}

TEST(GusVoiceTest, BidirectionalLoopReflectsAndFlipsDirection) {
  GusRig rig;
  rig.Start();
  rig.Select(0);
  rig.SetAddress(0x0A, kSampleBase + 2);
  rig.SetAddress(0x02, kSampleBase);
  rig.SetAddress(0x04, kSampleBase + 4);
  rig.Reg16(0x01, 1024);
  rig.Reg8(0x00, 0x18);
  const int kExpected[] = {3, 4, 3, 2, 1, 0, 1, 2, 3, 4, 3};
  for (int offset : kExpected) {
    rig.RunFrames(1);
    ASSERT_EQ(rig.Position(), (kSampleBase + static_cast<uint32_t>(offset)) << 9);
  }
  EXPECT_EQ(rig.Read8(0x80) & 0x40, 0x40);  // on its way down again
}

TEST(GusVoiceTest, InterpolatesLinearlyBetweenNeighbouringSamples) {
  GusRig rig;
  rig.Start();
  WriteRamp(rig, kSampleBase, 64);
  rig.Select(0);
  rig.Reg16(0x09, 0xF000);  // gain exactly 1/2 on the left (pan 0)
  rig.Reg8(0x0C, 0);
  rig.Reg8(0x00, 0x03);
  // Fraction 0x100 of 512 is f = 128 of 256: half way between 256 * 5 and 256 * 6.
  rig.SetAddress(0x0A, kSampleBase + 5, 0x100);
  const size_t first = rig.audio.frame_count();
  rig.RunFrames(3);
  ASSERT_GE(rig.audio.frame_count(), first + 3);
  EXPECT_EQ(rig.audio.left(first + 2), (256 * 5 + 128) / 2);
  EXPECT_EQ(rig.audio.right(first + 2), 0);
}

TEST(GusVoiceTest, StoppedVoiceHoldsPositionAndOutputsItsSample) {
  GusRig rig;
  rig.Start();
  rig.Poke(kSampleBase, 0x40);
  rig.Poke(kSampleBase + 1, 0x40);
  rig.Select(0);
  rig.Reg16(0x09, 0xF000);
  rig.Reg8(0x0C, 0);
  rig.Reg16(0x01, 1024);
  rig.Reg8(0x00, 0x02);  // stop bit only
  rig.SetAddress(0x0A, kSampleBase);
  rig.RunFrames(20);
  EXPECT_EQ(rig.Position(), kSampleBase << 9);
  EXPECT_EQ(rig.audio.left(rig.audio.frame_count() - 1), 8192);  // a DC level
}

}  // namespace
}  // namespace pc
