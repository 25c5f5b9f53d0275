// The GF1's volume path: the chip's logarithmic volume law, the pan law, and the hardware
// volume ramps (rate, bounds, direction, the stop rule and its timing).
#include <gtest/gtest.h>

#include "pc/gus/gus.h"
#include "pc/gus_test_support.h"

namespace pc {
namespace {

using gus_test::GusRig;

constexpr uint32_t kSampleBase = 0x4000;

// A stopped voice on a constant sample of 0x40 (S = 16384) outputs S times its volume.
void SetUpDcVoice(GusRig& rig, uint16_t volume, uint8_t pan) {
  rig.Poke(kSampleBase, 0x40);
  rig.Poke(kSampleBase + 1, 0x40);
  rig.Select(0);
  rig.Reg8(0x00, 0x03);
  rig.SetAddress(0x0A, kSampleBase);
  rig.Reg16(0x09, volume);
  rig.Reg8(0x0C, pan);
}

TEST(GusVolumeTest, LogVolumeLawForFullScaleQuarter) {
  struct Case {
    uint16_t volume;
    int16_t output;
  };
  const Case kCases[] = {
      {0xFFF0, 16352}, {0xF000, 8192}, {0xE800, 6144}, {0xC000, 1024},
      {0x8000, 64},    {0x1000, 0},    {0x0000, 0},    {0xFFFF, 16352},  // bits 3..0 ignored
      {0xDFC0, 4064},  // the player's loudest: about a quarter of full scale
      {0x6D60, 29},    // the player's silence level, e = 6: 470 / 2^18 of S
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "volume 0x" << std::hex << c.volume);
    GusRig rig;
    rig.Start();
    SetUpDcVoice(rig, c.volume, 0);
    rig.RunFrames(2);
    const size_t last = rig.audio.frame_count() - 1;
    EXPECT_EQ(rig.audio.left(last), c.output);
    EXPECT_EQ(rig.audio.right(last), 0);  // pan 0 mutes the right side
  }
}

TEST(GusVolumeTest, PanLawWeighsTheSides) {
  const double kLeftGain[16] = {1.000, .937, .875, .812, .750, .718, .624,  .562,
                                .500,  .422, .359, .281, .203, .140, .0625, 0};
  for (int pan = 0; pan < 16; ++pan) {
    SCOPED_TRACE(testing::Message() << "pan " << pan);
    GusRig rig;
    rig.Start();
    SetUpDcVoice(rig, 0xFFF0, static_cast<uint8_t>(pan));
    rig.RunFrames(2);
    const size_t last = rig.audio.frame_count() - 1;
    EXPECT_NEAR(rig.audio.left(last) / 16352.0, kLeftGain[pan], 0.0015);
    EXPECT_NEAR(rig.audio.right(last) / 16352.0, kLeftGain[15 - pan], 0.0015);
  }
}

TEST(GusVolumeTest, RampsStepAndStopAtTheirBound) {
  struct Case {
    const char* name;
    uint8_t rate;
    uint16_t initial;  // register 0x09
    uint8_t start;
    uint8_t end;
    uint8_t control;  // register 0x0D
    int frames_to_stop;
    uint16_t final_volume;  // read back from 0x89
  };
  const Case kCases[] = {
      // +63 per frame: 63 * 64 = 0xFC0, the next step (0xFFF) passes 0xFF0 and stops.
      {"up fastest", 0x3F, 0x0000, 0x00, 0xFF, 0x00, 65, 0xFC00},
      {"up every 8 frames", 0x7F, 0x0000, 0x00, 0xFF, 0x00, 65 * 8, 0xFC00},
      // Down from 0xFF0 to 0x6D0: 37 steps reach 0x6D5, the 38th would pass below.
      {"down to the silence level", 0x3F, 0xFF00, 0x6D, 0xFF, 0x40, 38, 0x6D50},
      {"up by 1 to an exact bound", 0x01, 0x8000, 0x00, 0x81, 0x00, 17, 0x8100},
      // Already beyond the bound: stops at once, volume unchanged.
      {"starts beyond its end", 0x3F, 0xFF00, 0x00, 0x80, 0x00, 1, 0xFF00},
      {"starts below its start", 0x3F, 0x1000, 0x80, 0xFF, 0x40, 1, 0x1000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GusRig rig;
    rig.Start(20);
    rig.Select(3);
    rig.Reg8(0x0D, 0x03);
    rig.Reg8(0x06, c.rate);
    rig.Reg16(0x09, c.initial);
    rig.Reg8(0x07, c.start);
    rig.Reg8(0x08, c.end);
    rig.Reg8(0x0D, c.control);
    int stopped_at = 0;
    for (int frame = 1; frame <= c.frames_to_stop + 10 && stopped_at == 0; ++frame) {
      rig.RunFrames(1);
      if ((rig.Read8(0x8D) & 0x01) != 0) stopped_at = frame;
    }
    EXPECT_EQ(stopped_at, c.frames_to_stop);
    EXPECT_EQ(rig.Read16(0x89), c.final_volume);
    EXPECT_EQ(rig.Read8(0x8D), c.control | 0x01);
    rig.RunFrames(100);
    EXPECT_EQ(rig.Read16(0x89), c.final_volume);
  }
}

TEST(GusVolumeTest, FastestRampClimbsSixtyThreeUnitsPerFrame) {
  GusRig rig;
  rig.Start(20);
  rig.Select(0);
  rig.Reg8(0x06, 0x3F);
  rig.Reg16(0x09, 0x0000);
  rig.Reg8(0x07, 0x00);
  rig.Reg8(0x08, 0xFF);
  rig.Reg8(0x0D, 0x00);
  for (int frame = 1; frame <= 64; ++frame) {
    rig.RunFrames(1);
    ASSERT_EQ(rig.Read16(0x89), (63 * frame) << 4) << "frame " << frame;
  }
}

TEST(GusVolumeTest, LoopingRampReturnsToItsStart) {
  GusRig rig;
  rig.Start();
  rig.Select(0);
  rig.Reg8(0x06, 0x10);
  rig.Reg16(0x09, 0x1000);
  rig.Reg8(0x07, 0x10);
  rig.Reg8(0x08, 0x20);
  rig.Reg8(0x0D, 0x08);  // loop, upwards
  rig.RunFrames(16);     // 0x100 + 16 * 0x10 = 0x200, still within
  EXPECT_EQ(rig.Read16(0x89), 0x2000);
  rig.RunFrames(1);  // would pass 0x200: back to the start bound
  EXPECT_EQ(rig.Read16(0x89), 0x1000);
  EXPECT_EQ(rig.Read8(0x8D) & 0x01, 0);
}

TEST(GusVolumeTest, RampIsHeardOnTheOutput) {
  GusRig rig;
  rig.Start();
  SetUpDcVoice(rig, 0x0000, 0);
  rig.Reg8(0x06, 0x3F);
  rig.Reg8(0x07, 0x00);
  rig.Reg8(0x08, 0xFF);
  const size_t first = rig.audio.frame_count();
  rig.Reg8(0x0D, 0x00);
  rig.RunFrames(80);
  ASSERT_GE(rig.audio.frame_count(), first + 80);
  // Each frame's output uses the volume before that frame's step, and it never falls.
  for (size_t f = first + 1; f < first + 80; ++f) {
    EXPECT_GE(rig.audio.left(f), rig.audio.left(f - 1)) << f;
  }
  EXPECT_EQ(rig.audio.left(first + 79), 16384 * (256 + 0xC0) / (1 << 9));  // volume 0xFC0
}

}  // namespace
}  // namespace pc
