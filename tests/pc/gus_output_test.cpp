// The GF1's line output towards the machine's observers: the output rate set by the active
// voice count, mix control and DAC gating, contiguous timestamped blocks at each flush, a
// register write landing on its exact frame, and state that advances alike with or without
// a listener.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pc/gus/gus.h"
#include "pc/gus_test_support.h"

namespace pc {
namespace {

using gus_test::GusRig;

constexpr uint32_t kSampleBase = 0x8000;

// A looping voice over a short alternating pattern, full volume, centre-left pan.
void StartTone(GusRig& rig, int voice) {
  for (uint32_t i = 0; i < 8; ++i) rig.Poke(kSampleBase + i, i % 2 == 0 ? 0x60 : 0xA0);
  rig.Select(voice);
  rig.Reg16(0x09, 0xF800);
  rig.Reg8(0x0C, 4);
  rig.SetAddress(0x0A, kSampleBase);
  rig.SetAddress(0x02, kSampleBase);
  rig.SetAddress(0x04, kSampleBase + 7);
  rig.Reg16(0x01, 700);
  rig.Reg8(0x00, 0x08);
}

size_t NonZeroFrames(const GusRig& rig, size_t from) {
  size_t count = 0;
  for (size_t f = from; f < rig.audio.frame_count(); ++f) {
    if (rig.audio.left(f) != 0 || rig.audio.right(f) != 0) ++count;
  }
  return count;
}

TEST(GusOutputTest, RateFollowsTheActiveVoiceCount) {
  struct Case {
    uint8_t register_value;  // register 0x0E
    int rate_hz;
    int slots_per_frame;
  };
  const Case kCases[] = {
      {0xCD, 44'100, 14},  // 14 voices
      {0xD3, 30'870, 20},  // 20 voices, the player's value
      {0xC0, 44'100, 14},  // fewer than 14 acts as 14
      {0xDF, 19'293, 32},  // 32 voices
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "0x0E = 0x" << std::hex << int(c.register_value));
    GusRig rig;
    rig.Start();
    rig.Reg8(0x0E, c.register_value);
    EXPECT_EQ(rig.gus().output_rate_hz(), c.rate_hz);
    EXPECT_EQ(rig.Read8(0x8E), c.register_value);
    rig.gus().Flush();
    const size_t first = rig.audio.frame_count();
    const int64_t produced = rig.gus().frames_produced();
    rig.RunPs(kPsPerSecond);
    // One second of virtual time holds rate frames (19,293.75 for 32 voices).
    const int64_t frames = rig.gus().frames_produced() - produced;
    EXPECT_NEAR(static_cast<double>(frames), 617'400.0 / c.slots_per_frame, 1.0);
    EXPECT_EQ(static_cast<int64_t>(rig.audio.frame_count() - first), frames);
    for (size_t b = 1; b < rig.audio.blocks.size(); ++b) {
      EXPECT_EQ(rig.audio.blocks[b].rate_hz, c.rate_hz);
    }
  }
}

TEST(GusOutputTest, BlocksAreContiguousInTimeAcrossARateChange) {
  GusRig rig;
  rig.Start(14);
  StartTone(rig, 0);
  rig.RunPs(137 * kPsPerMs);
  rig.Reg8(0x0E, 0xD3);
  rig.RunPs(211 * kPsPerMs);
  const auto& blocks = rig.audio.blocks;
  ASSERT_GE(blocks.size(), 30u);
  bool saw_change = false;
  for (size_t b = 1; b < blocks.size(); ++b) {
    const auto& previous = blocks[b - 1];
    // The next block starts one frame period after the previous block's last frame.
    const double expected_ps = static_cast<double>(previous.start_ps) +
                               static_cast<double>(previous.frame_count) * 1e12 / previous.rate_hz;
    EXPECT_NEAR(static_cast<double>(blocks[b].start_ps), expected_ps, 1.0) << "block " << b;
    EXPECT_GT(blocks[b].frame_count, 0u);
    if (blocks[b].rate_hz != previous.rate_hz) saw_change = true;
    // Flushes come about every 10 ms of virtual time.
    EXPECT_LE(previous.frame_count, 445u);
  }
  EXPECT_TRUE(saw_change);
  EXPECT_EQ(blocks.front().rate_hz, 44'100);
  EXPECT_EQ(blocks.back().rate_hz, 30'870);
  // Every frame's time is at or before the machine's now.
  const auto& last = blocks.back();
  EXPECT_LE(static_cast<double>(last.start_ps) + (last.frame_count - 1) * 1e12 / last.rate_hz,
            static_cast<double>(rig.machine().now_ps()) + 1.0);
}

TEST(GusOutputTest, MixControlAndDacGateTheLineOutput) {
  struct Case {
    const char* name;
    uint8_t reset;        // register 0x4C
    uint8_t mix_control;  // port 2X0
    bool audible;
  };
  const Case kCases[] = {
      {"running, output on", 0x07, 0x01, true},
      {"line output off", 0x07, 0x03, false},
      {"converter off", 0x05, 0x01, false},
      {"run without interrupts", 0x03, 0x01, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GusRig rig;
    rig.Start();
    StartTone(rig, 0);
    rig.Reg8(0x4C, c.reset);
    Out8(0x220, c.mix_control);
    rig.gus().Flush();
    const size_t first = rig.audio.frame_count();
    const uint32_t position = rig.Position();
    rig.RunPs(50 * kPsPerMs);
    // Time advances and frames are produced either way; only their content differs.
    EXPECT_EQ(rig.audio.frame_count() - first, 2205u * 44'100 / rig.gus().output_rate_hz());
    EXPECT_EQ(NonZeroFrames(rig, first) > 1000, c.audible);
    EXPECT_NE(rig.Position(), position);  // the voice runs while muted
  }
}

TEST(GusOutputTest, WriteLandsOnTheExactFrame) {
  GusRig rig;
  rig.Start(20);
  rig.Poke(kSampleBase, 0x40);
  rig.Poke(kSampleBase + 1, 0x40);
  rig.Select(0);
  rig.Reg8(0x00, 0x03);
  rig.SetAddress(0x0A, kSampleBase);
  rig.Reg8(0x0C, 0);
  rig.Reg16(0x09, 0x0000);
  rig.RunFrames(100);
  const size_t before = rig.audio.frame_count();
  const int64_t produced = rig.gus().frames_produced();
  // Half way between two frames: the next frame is the first with the new volume.
  rig.machine().Delay((rig.gus().FrameDuePs(1) - rig.machine().now_ps()) / 2);
  rig.Reg16(0x09, 0xF000);
  EXPECT_EQ(rig.gus().frames_produced(), produced);
  rig.RunFrames(3);
  ASSERT_EQ(rig.audio.frame_count(), before + 3);
  EXPECT_EQ(rig.audio.left(before - 1), 0);
  EXPECT_EQ(rig.audio.left(before), 8192);
}

TEST(GusOutputTest, StateAdvancesTheSameWithoutAListener) {
  // Unheard voices skip from one event (a loop boundary, a ramp step) to the next: every
  // kind of boundary and ramp must land where the heard voices, frame by frame, land. Each
  // case programs voice 5 beside a plain tone on voice 0; the loop is 8 bytes at 700 Hz
  // unless the case says otherwise.
  struct Case {
    const char* name;
    uint8_t control;       // voice control: 0x08 loop, 0x10 bidirectional, 0x20 IRQ, 0x40 down
    uint8_t ramp_control;  // 0x04 rollover, 0x08 loop, 0x10 bidirectional, 0x40 down
    uint8_t ramp_rate;     // 0x00 = fastest; bits 7-6 the period
    uint16_t frequency;
    uint32_t loop_bytes;
  };
  const Case kCases[] = {
      {"forward loop, bidirectional ramp", 0x08, 0x18, 0x1A, 700, 8},
      {"backward loop, slow ramp", 0x48, 0x18, 0xC3, 700, 8},
      {"bidirectional loop, ramp down once", 0x18, 0x40, 0x81, 5000, 64},
      {"one-shot, stops at the end", 0x00, 0x03, 0x00, 900, 4096},
      {"one-shot backwards with IRQ", 0x60, 0x03, 0x00, 900, 4096},
      {"rollover past the end", 0x20, 0x04, 0x00, 1300, 16},
      {"standing voice, ramp only", 0x08, 0x08, 0x45, 0, 8},
      {"long loop, fast ramp up", 0x08, 0x00, 0x3F, 30000, 20000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GusRig heard(true);
    GusRig unheard(false);
    for (GusRig* rig : {&heard, &unheard}) {
      ScopedCurrentMachine current(rig->machine());
      rig->Start(20);
      StartTone(*rig, 0);
      for (uint32_t i = 0; i < 24'000; ++i) rig->Poke(kSampleBase + i, static_cast<uint8_t>(i));
      rig->Select(5);
      rig->Reg16(0x09, 0x8000);
      rig->Reg8(0x0C, 4);
      const bool down = (c.control & 0x40) != 0;
      rig->SetAddress(0x0A, kSampleBase + (down ? c.loop_bytes - 1 : 0));
      rig->SetAddress(0x02, kSampleBase);
      rig->SetAddress(0x04, kSampleBase + c.loop_bytes - 1);
      rig->Reg16(0x01, c.frequency);
      rig->Reg8(0x06, c.ramp_rate);
      rig->Reg8(0x07, 0x20);
      rig->Reg8(0x08, 0xE0);
      rig->Reg8(0x0D, c.ramp_control);
      rig->Reg8(0x00, c.control);
      rig->RunPs(333 * kPsPerMs);
    }
    EXPECT_GT(heard.audio.frame_count(), 10'000u);
    EXPECT_TRUE(unheard.audio.samples.empty());
    EXPECT_EQ(heard.gus().frames_produced(), unheard.gus().frames_produced());
    for (int v : {0, 5}) {
      const GusVoice& a = heard.gus().voice(v);
      const GusVoice& b = unheard.gus().voice(v);
      EXPECT_EQ(a.position, b.position) << v;
      EXPECT_EQ(a.volume, b.volume) << v;
      EXPECT_EQ(a.control, b.control) << v;
      EXPECT_EQ(a.ramp_control, b.ramp_control) << v;
      EXPECT_EQ(a.ramp_countdown, b.ramp_countdown) << v;
    }
  }
}

TEST(GusOutputTest, VoicesBeyondTheActiveCountAreNotServiced) {
  GusRig rig;
  rig.Start(14);
  StartTone(rig, 20);
  const uint32_t position = rig.Position();
  const size_t first = rig.audio.frame_count();
  rig.RunPs(20 * kPsPerMs);
  EXPECT_EQ(rig.Position(), position);
  EXPECT_EQ(NonZeroFrames(rig, first), 0u);
  rig.Reg8(0x0E, 0xD4);  // 21 voices
  rig.RunPs(20 * kPsPerMs);
  EXPECT_NE(rig.Position(), position);
}

TEST(GusOutputTest, SumSaturatesOncePerFrame) {
  GusRig rig;
  rig.Start();
  rig.Poke(kSampleBase, 0x7F);
  rig.Poke(kSampleBase + 1, 0x7F);
  for (int v = 0; v < 3; ++v) {
    rig.Select(v);
    rig.Reg8(0x00, 0x03);
    rig.SetAddress(0x0A, kSampleBase);
    rig.Reg16(0x09, 0xFFF0);
    rig.Reg8(0x0C, 0);
  }
  rig.Select(2);
  rig.Poke(kSampleBase + 0x100, 0x80);
  rig.Poke(kSampleBase + 0x101, 0x80);
  rig.SetAddress(0x0A, kSampleBase + 0x100);  // the last voice at -32768
  rig.RunFrames(2);
  // Two voices near +32767 and a third near -32768: the wide sum fits, so nothing clips
  // (saturating after each voice would have left 32767 - 32704).
  const size_t last = rig.audio.frame_count() - 1;
  EXPECT_EQ(rig.audio.left(last), 2 * (32512 * 511 / 512) - 32768 * 511 / 512);
  rig.Select(2);
  rig.SetAddress(0x0A, kSampleBase);
  rig.RunFrames(2);
  EXPECT_EQ(rig.audio.left(rig.audio.frame_count() - 1), 32767);
}

}  // namespace
}  // namespace pc
