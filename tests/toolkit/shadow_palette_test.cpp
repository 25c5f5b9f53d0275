// FadeRange and BlackPalette on a virtual machine: the DAC after every step (sampled by a
// 1 kHz timer interrupt during the step's delay), the registers outside the range, the
// time the fade takes and the shadow palette it must leave alone.
#include "toolkit/shadow_palette.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "modex/modex.h"
#include "modex/mx_state.h"
#include "pc/access.h"
#include "pc/machine.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/services.h"

namespace {

using Dac = std::array<pc::DacColor, 256>;

struct Sample {
  int64_t time_ps;
  Dac dac;
};
std::vector<Sample>* g_samples = nullptr;

void SamplingTimerHandler() {
  pc::Machine& machine = *pc::CurrentMachine();
  Sample sample{machine.now_ps(), {}};
  for (int i = 0; i < 256; ++i) sample.dac[i] = machine.vga().Dac(i);
  g_samples->push_back(sample);
  pc::Out8(pc::Pic::kPortCommand, pc::Pic::kEndOfInterrupt);
}

constexpr int16_t kIn = 1;
constexpr int16_t kOut = 0;
constexpr int16_t kDelayMs = 15;
constexpr pc::DacColor kSentinel = {7, 8, 9};

class ShadowPaletteTest : public ::testing::Test {
 protected:
  ShadowPaletteTest() : machine_(Config()), current_(machine_) {
    MxResetState();
    EXPECT_TRUE(MxSetMode(0, 320, 200, 4));
    ShadowPalette = pc::HeapAlloc(768);
    // Entry c (c < 64) holds red c, green 63 - c, blue c; the rest hold 33, 0, 63.
    for (int c = 0; c < 256; ++c) {
      ShadowPalette[3 * c] = static_cast<uint8_t>(c < 64 ? c : 33);
      ShadowPalette[3 * c + 1] = static_cast<uint8_t>(c < 64 ? 63 - c : 0);
      ShadowPalette[3 * c + 2] = static_cast<uint8_t>(c < 64 ? c : 63);
    }
    for (int c = 0; c < 256; ++c) {
      MxSetColor(static_cast<uint8_t>(c), kSentinel.r, kSentinel.g, kSentinel.b);
    }
  }
  ~ShadowPaletteTest() override {
    pc::HeapFree(ShadowPalette);
    ShadowPalette = nullptr;
    MxResetState();
    g_samples = nullptr;
  }

  static pc::MachineConfig Config() {
    pc::MachineConfig config;
    config.profile = pc::CostProfileId::kInstant;
    return config;
  }

  // Runs the fade with a 15 ms delay and returns the DAC as each step left it
  // (index 0 is the DAC before the fade), from timer samples strictly inside each delay.
  std::vector<Dac> FadeSteps(int16_t first, int16_t last, int16_t steps, int16_t direction) {
    std::vector<Sample> samples;
    g_samples = &samples;
    pc::SetIntVec(8, SamplingTimerHandler);
    pc::EnableInterrupts();
    const int64_t start_ps = machine_.now_ps();
    machine_.pit().Start(1193);
    FadeRange(first, last, steps, direction, kDelayMs);
    // No more samples into a vector that is about to go.
    pc::DisableInterrupts();
    const int64_t step_ps = kDelayMs * pc::kPsPerMs;
    EXPECT_EQ(machine_.now_ps() - start_ps, steps * step_ps);
    std::vector<Dac> result(steps + 1);
    std::vector<bool> found(steps + 1, false);
    for (int c = 0; c < 256; ++c) result[0][c] = kSentinel;
    found[0] = true;
    for (const Sample& sample : samples) {
      const int64_t since_ps = sample.time_ps - start_ps;
      if (since_ps <= 0 || since_ps % step_ps == 0) continue;
      const int64_t step = since_ps / step_ps + 1;
      if (step <= steps && !found[step]) {
        result[step] = sample.dac;
        found[step] = true;
      }
    }
    for (int s = 1; s <= steps; ++s) EXPECT_TRUE(found[s]) << "no sample in step " << s;
    return result;
  }

  std::array<uint8_t, 768> Shadow() const {
    std::array<uint8_t, 768> copy{};
    for (int i = 0; i < 768; ++i) copy[i] = ShadowPalette[i];
    return copy;
  }

  pc::Machine machine_;
  pc::ScopedCurrentMachine current_;
};

bool Equal(pc::DacColor a, pc::DacColor b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// One component value after a given step of a 62-step fade over all 256 registers.
struct StepCase {
  int16_t direction;
  uint8_t shade;  // the shadow component
  int step;
  uint8_t expected;
};
const StepCase kStepCases[] = {
    // The first fade-in step divides by 3150: below 32 gives 0, 32..62 give 1, 63 gives 2.
    {kIn, 0, 1, 0},
    {kIn, 31, 1, 0},
    {kIn, 32, 1, 1},
    {kIn, 62, 1, 1},
    {kIn, 63, 1, 2},
    // Level 32: divisor 196.
    {kIn, 63, 31, 32},
    {kIn, 40, 31, 20},
    // The last step divides by 100: the shadow colour itself.
    {kIn, 1, 62, 1},
    {kIn, 40, 62, 40},
    {kIn, 63, 62, 63},
    // The first fade-out step divides by 101.
    {kOut, 63, 1, 62},
    {kOut, 40, 1, 39},
    {kOut, 1, 1, 0},
    // Level 32: divisor 196.
    {kOut, 63, 31, 32},
    // The last step divides by 6300: 63 stays at 1, everything below becomes 0.
    {kOut, 63, 62, 1},
    {kOut, 62, 62, 0},
    {kOut, 40, 62, 0},
    {kOut, 0, 62, 0},
};

TEST_F(ShadowPaletteTest, FadeStepsFollowTheIntegerStaircase) {
  const std::vector<Dac> fade_in = FadeSteps(0, 255, 62, kIn);
  const std::vector<Dac> fade_out = FadeSteps(0, 255, 62, kOut);
  for (const StepCase& c : kStepCases) {
    SCOPED_TRACE(testing::Message() << (c.direction == kIn ? "in" : "out") << " shade "
                                    << int{c.shade} << " step " << c.step);
    const Dac& dac = (c.direction == kIn ? fade_in : fade_out)[c.step];
    // The shade is the red and blue of entry shade and the green of entry 63 - shade.
    EXPECT_EQ(dac[c.shade].r, c.expected);
    EXPECT_EQ(dac[c.shade].b, c.expected);
    EXPECT_EQ(dac[63 - c.shade].g, c.expected);
  }
}

TEST_F(ShadowPaletteTest, FadeInRisesToTheShadowAndFadeOutFallsFromIt) {
  const std::vector<Dac> fade_in = FadeSteps(0, 255, 62, kIn);
  for (int c = 0; c < 256; ++c) {
    const pc::DacColor shadow = {ShadowPalette[3 * c], ShadowPalette[3 * c + 1],
                                 ShadowPalette[3 * c + 2]};
    EXPECT_TRUE(Equal(fade_in[62][c], shadow)) << "entry " << c;
    for (int s = 2; s <= 62; ++s) {
      ASSERT_GE(fade_in[s][c].r, fade_in[s - 1][c].r) << "entry " << c << " step " << s;
      ASSERT_GE(fade_in[s][c].g, fade_in[s - 1][c].g) << "entry " << c << " step " << s;
    }
  }
  const std::vector<Dac> fade_out = FadeSteps(0, 255, 62, kOut);
  for (int c = 0; c < 256; ++c) {
    for (int s = 2; s <= 62; ++s) {
      ASSERT_LE(fade_out[s][c].r, fade_out[s - 1][c].r) << "entry " << c << " step " << s;
      ASSERT_LE(fade_out[s][c].b, fade_out[s - 1][c].b) << "entry " << c << " step " << s;
    }
  }
}

TEST_F(ShadowPaletteTest, OnlyTheRangeIsWrittenAndTheShadowStays) {
  const std::array<uint8_t, 768> before = Shadow();
  const std::vector<Dac> fade = FadeSteps(40, 50, 62, kIn);
  for (int s = 1; s <= 62; ++s) {
    for (int c = 0; c < 256; ++c) {
      if (c < 40 || c > 50) {
        ASSERT_TRUE(Equal(fade[s][c], kSentinel)) << c << " step " << s;
      }
    }
  }
  EXPECT_EQ(fade[62][45].r, 45);
  EXPECT_EQ(Shadow(), before);
}

TEST_F(ShadowPaletteTest, AnEmptyRangeWritesNothingButStillWaits) {
  const std::vector<Dac> fade = FadeSteps(50, 40, 62, kOut);
  for (int c = 0; c < 256; ++c) EXPECT_TRUE(Equal(fade[62][c], kSentinel)) << c;
}

TEST_F(ShadowPaletteTest, NoStepsReturnAtOnce) {
  for (int16_t steps : {0, -1, -62}) {
    const int64_t before_ps = machine_.now_ps();
    FadeRange(0, 255, steps, kIn, kDelayMs);
    EXPECT_EQ(machine_.now_ps(), before_ps) << steps;
    for (int c = 0; c < 256; ++c) ASSERT_TRUE(Equal(machine_.vga().Dac(c), kSentinel)) << c;
  }
}

// Outside the 62-step practice: step counts above 63 never raise the level, and counts that
// divide 63 carry it to 64 on the last step.
struct ContractCase {
  int16_t steps;
  int16_t direction;
  uint8_t shade;
  uint8_t expected_last;
};
const ContractCase kContractCases[] = {
    {64, kOut, 40, 40},  // divisor 100 in every step
    {64, kIn, 63, 1},    // divisor 6300 in every step
    {21, kOut, 63, 0},   // level 64: black
    {2, kIn, 63, 63},    // level 63 after two steps of 31
};

TEST_F(ShadowPaletteTest, StepCountsOutsidePractice) {
  for (const ContractCase& c : kContractCases) {
    SCOPED_TRACE(testing::Message() << c.steps << " steps, direction " << c.direction);
    const std::vector<Dac> fade = FadeSteps(0, 63, c.steps, c.direction);
    EXPECT_EQ(fade[c.steps][c.shade].r, c.expected_last);
  }
}

TEST_F(ShadowPaletteTest, ZeroDelayTakesNoTime) {
  const int64_t before_ps = machine_.now_ps();
  FadeRange(0, 255, 62, kIn, 0);
  EXPECT_EQ(machine_.now_ps(), before_ps);
  EXPECT_EQ(machine_.vga().Dac(63).r, 63);
}

TEST_F(ShadowPaletteTest, BlackPaletteClearsDacAndShadow) {
  BlackPalette();
  for (int c = 0; c < 256; ++c) ASSERT_TRUE(Equal(machine_.vga().Dac(c), {0, 0, 0})) << c;
  EXPECT_EQ(Shadow(), (std::array<uint8_t, 768>{}));
  // A fade-in of a black shadow stays black.
  FadeRange(0, 255, 62, kIn, 0);
  for (int c = 0; c < 256; ++c) ASSERT_TRUE(Equal(machine_.vga().Dac(c), {0, 0, 0})) << c;
}

}  // namespace
