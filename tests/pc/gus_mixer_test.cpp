// The mixer's fast loops (whole spans, eight frames at a time where the host allows) must
// give exactly what mixing one frame per call gives, where only the general per-frame
// path runs: same samples, same final positions and volumes.
#include <gtest/gtest.h>

#include <vector>

#include "gus_test_support.h"

namespace pc {
namespace {

using gus_test::GusRig;

struct VoiceSetup {
  const char* name;
  uint32_t start, loop_start, loop_end;                   // card addresses
  uint16_t frequency;                                     // register 0x01
  uint16_t volume;                                        // register 0x09
  uint8_t pan;                                            // register 0x0C
  uint8_t voice_control;                                  // register 0x00
  uint8_t ramp_rate, ramp_start, ramp_end, ramp_control;  // 0x06, 0x07, 0x08, 0x0D
};

constexpr uint8_t kLoop = 0x08, kData16 = 0x04, kRampOff = 0x03;

// Steady, looping voices at slow and fast steps (the fast ones beyond what one 16-byte
// window holds), ramps up and down at the fastest rate into their limits and a slow one,
// hard pans, 16-bit data, and a voice looping over the last byte of memory.
const VoiceSetup kVoices[] = {
    {"slow steady", 0x10000, 0x10010, 0x10400, 275, 0xE000, 7, kLoop, 0, 0, 0, kRampOff},
    {"fast steady", 0x20000, 0x20000, 0x20800, 3100, 0xD800, 0, kLoop, 0, 0, 0, kRampOff},
    {"short loop", 0x30000, 0x30004, 0x30013, 1024, 0xF000, 15, kLoop, 0, 0, 0, kRampOff},
    {"ramp up", 0x40000, 0x40000, 0x40600, 600, 0x4000, 3, kLoop, 0x3F, 0x40, 0xE0, 0x00},
    {"ramp down", 0x50000, 0x50000, 0x50600, 900, 0xF000, 12, kLoop, 0x3F, 0x60, 0xFF, 0x40},
    {"slow ramp", 0x60000, 0x60000, 0x60600, 500, 0x8000, 9, kLoop, 0x45, 0x10, 0xF0, 0x00},
    {"16-bit", 0x70000, 0x70000, 0x70300, 700, 0xE800, 5, kLoop | kData16, 0, 0, 0, kRampOff},
    {"memory end", 0xFFF00, 0xFFF00, 0xFFFFF, 1400, 0xE000, 8, kLoop, 0, 0, 0, kRampOff},
};

void Program(GusRig& rig, const std::vector<const VoiceSetup*>& voices) {
  rig.Start(20);
  // Deterministic noise in every sample region.
  uint32_t seed = 99;
  for (const VoiceSetup* v : voices) {
    const bool data16 = (v->voice_control & kData16) != 0;
    for (uint32_t a = v->start; a <= v->loop_end + 1 && a <= 0xFFFFF; ++a) {
      // 16-bit voices address words: within a 256 KB bank, word a is at byte 2a.
      const uint32_t byte = data16 ? (a & 0xC0000) | ((a & 0x1FFFF) << 1) : a;
      for (uint32_t k = 0; k < (data16 ? 2u : 1u); ++k) {
        seed = seed * 1103515245u + 12345u;
        rig.Poke(byte + k, static_cast<uint8_t>(seed >> 24));
      }
    }
  }
  int index = 0;
  for (const VoiceSetup* v : voices) {
    rig.Select(index++);
    rig.Reg8(0x0D, kRampOff);
    rig.SetAddress(0x0A, v->start);
    rig.SetAddress(0x02, v->loop_start);
    rig.SetAddress(0x04, v->loop_end);
    rig.Reg16(0x01, v->frequency);
    rig.Reg16(0x09, v->volume);
    rig.Reg8(0x0C, v->pan);
    rig.Reg8(0x06, v->ramp_rate);
    rig.Reg8(0x07, v->ramp_start);
    rig.Reg8(0x08, v->ramp_end);
    rig.Reg8(0x00, v->voice_control);
    rig.Reg8(0x0D, v->ramp_control);
  }
}

struct Rendering {
  std::vector<int16_t> samples;
  std::vector<uint32_t> positions;
  std::vector<uint16_t> volumes;
};

// One rig at a time: each makes its machine the current one.
Rendering Render(const std::vector<const VoiceSetup*>& voices, int64_t frames,
                 bool frame_by_frame) {
  GusRig rig;
  Program(rig, voices);
  if (frame_by_frame) {
    while (static_cast<int64_t>(rig.audio.frame_count()) < frames) rig.RunFrames(1);
  } else {
    rig.RunFrames(frames);
  }
  Rendering result;
  result.samples = rig.audio.samples;
  for (size_t v = 0; v < voices.size(); ++v) {
    rig.Select(static_cast<int>(v));
    result.positions.push_back(rig.Position());
    result.volumes.push_back(rig.Read16(0x89));
  }
  return result;
}

void ExpectSpansMatchFrameByFrame(const std::vector<const VoiceSetup*>& voices) {
  constexpr int64_t kFrames = 3000;
  const Rendering spans = Render(voices, kFrames, false);
  // As many frames again, one per call.
  const Rendering frames = Render(voices, static_cast<int64_t>(spans.samples.size() / 2), true);
  ASSERT_EQ(spans.samples.size(), frames.samples.size());
  int64_t audible_frames = 0;
  for (size_t i = 0; i < spans.samples.size(); ++i) {
    ASSERT_EQ(spans.samples[i], frames.samples[i]) << "sample " << i;
  }
  for (size_t f = 0; f < spans.samples.size() / 2; ++f) {
    audible_frames += spans.samples[2 * f] != 0 || spans.samples[2 * f + 1] != 0;
  }
  EXPECT_GT(audible_frames, kFrames / 2);  // the voices are heard, not silent
  EXPECT_EQ(spans.positions, frames.positions);
  EXPECT_EQ(spans.volumes, frames.volumes);
}

TEST(GusMixerTest, EachVoiceKindMixesTheSameInSpansAsFrameByFrame) {
  for (const VoiceSetup& voice : kVoices) {
    SCOPED_TRACE(voice.name);
    ExpectSpansMatchFrameByFrame({&voice});
  }
}

TEST(GusMixerTest, AllVoiceKindsTogetherMixTheSameInSpansAsFrameByFrame) {
  std::vector<const VoiceSetup*> all;
  for (const VoiceSetup& voice : kVoices) all.push_back(&voice);
  ExpectSpansMatchFrameByFrame(all);
}

}  // namespace
}  // namespace pc
