// The shared tables against the rules that define them, and the small integer functions.
#include "toolkit/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// One hand-written record of TrigTable, indexed by degree; cos and sin are scaled by 1,000,000,
// and next is the index that follows.
struct TrigCase {
  int degree;
  int32_t cos, sin, next;
};
// Degree 360 has a record of its own that repeats the values of degree 0. Stepping by Next
// therefore goes 359, 360, 0 and visits 361 records per turn.
const TrigCase kTrigCases[] = {
    {0, 1'000'000, 0, 1},          {1, 999'848, 17'452, 2},    {30, 866'025, 500'000, 31},
    {45, 707'107, 707'107, 46},    {60, 500'000, 866'025, 61}, {90, 0, 1'000'000, 91},
    {181, -999'848, -17'452, 182}, {270, 0, -1'000'000, 271},  {359, 999'848, -17'452, 360},
    {360, 1'000'000, 0, 0},
};

TEST(TablesTest, TrigTableRecords) {
  for (const TrigCase& c : kTrigCases) {
    SCOPED_TRACE(c.degree);
    EXPECT_EQ(TrigTable[c.degree].Cos, c.cos);
    EXPECT_EQ(TrigTable[c.degree].Sin, c.sin);
    EXPECT_EQ(TrigTable[c.degree].Next, c.next);
  }
}

// Every record is cos and sin times 1,000,000 to the nearest integer; no scaled value lies
// near enough to a half for the choice of arithmetic to matter.
TEST(TablesTest, TrigTableFollowsTheRoundingRule) {
  // Long double selects the long double overloads of std::cos and std::sin, so the error at 90
  // degrees, where the cosine is not exactly zero, still rounds to 0.
  const long double pi = 3.141592653589793238462643383279L;
  for (int k = 0; k <= 360; ++k) {
    const long double radians = k * pi / 180;
    const long double cos_scaled = std::cos(radians) * 1'000'000;
    const long double sin_scaled = std::sin(radians) * 1'000'000;
    EXPECT_EQ(TrigTable[k].Cos, std::lround(cos_scaled)) << k;
    EXPECT_EQ(TrigTable[k].Sin, std::lround(sin_scaled)) << k;
    EXPECT_EQ(TrigTable[k].Next, k < 360 ? k + 1 : 0) << k;
  }
}

TEST(TablesTest, FontShadePaletteIsBlackBesideTheRedRamp) {
  const uint8_t reds[5] = {63, 50, 38, 26, 14};
  for (int entry = 0; entry < 256; ++entry) {
    // Each entry takes three bytes in the order red, green, blue. Entry 242 starts at byte 726 and
    // holds 38, 0, 0.
    const uint8_t red = entry >= 240 && entry <= 244 ? reds[entry - 240] : 0;
    EXPECT_EQ(FontShadePalette[3 * entry], red) << entry;
    EXPECT_EQ(FontShadePalette[3 * entry + 1], 0) << entry;
    EXPECT_EQ(FontShadePalette[3 * entry + 2], 0) << entry;
  }
}

TEST(TablesTest, RingShadeTableIsTwoRampsOfThirtySixAngles) {
  EXPECT_EQ(RingShadeTable[0], 0);
  for (int n = 1; n <= 72; ++n) {
    // The ramp has period 36 and starts at index 1: n = 1 gives 1, n = 19 gives the peak 19, n =
    // 36 gives 2, and n = 37 starts again at 1.
    const int m = (n - 1) % 36;
    EXPECT_EQ(RingShadeTable[n], 1 + std::min(m, 36 - m)) << n;
  }
  // The same first ramp in closed form, this time including index 0.
  for (int n = 0; n <= 35; ++n) EXPECT_EQ(RingShadeTable[n], 19 - std::abs(19 - n)) << n;
  // Angles turned into shades with the two bases the parts use.
  EXPECT_EQ(RingShadeTable[0 + 190 / 10], 19);
  EXPECT_EQ(RingShadeTable[36 + 190 / 10], 19);
  EXPECT_EQ(RingShadeTable[0 + 0 / 10], 0);
  // Angle 0 differs between the bases: index 36 is the tail of the first ramp, not a second zero.
  EXPECT_EQ(RingShadeTable[36 + 0 / 10], 2);
  EXPECT_EQ(RingShadeTable[36 + 359 / 10], 3);
}

TEST(TablesTest, LayerMaskRowsHoldTheMasksOfTheirLayer) {
  // Layer n owns bit n - 1, and 8 of the 15 nonzero masks contain any given bit, in ascending
  // order.
  for (int layer = 1; layer <= 4; ++layer) {
    int i = 0;
    for (int mask = 1; mask < 16; ++mask) {
      if (mask & (1 << (layer - 1))) {
        // Stops before the next line could index past the row's eight entries.
        ASSERT_LT(i, 8);
        EXPECT_EQ(LayerMaskTable[layer - 1][i], mask) << "layer " << layer;
        ++i;
      }
    }
    EXPECT_EQ(i, 8);
  }
  EXPECT_EQ(LayerMaskTable[3], (std::array<uint8_t, 8>{8, 9, 10, 11, 12, 13, 14, 15}));
}

enum class Function { kMin, kMax, kWrap45, kWrapDegrees };
struct IntCase {
  Function function;
  int16_t a, b;
  int16_t expected;
};
// The 16-bit extremes catch a comparison by subtraction, since -32768 - 32767 wraps to 1. Wrap45
// keeps 45 itself, while WrapDegrees turns 360 into 0 but 720 only into 360, a single subtraction.
// Negative inputs pass through both unchanged.
const IntCase kIntCases[] = {
    {Function::kMin, -3, 2, -3},
    {Function::kMin, 2, -3, -3},
    {Function::kMin, 7, 7, 7},
    {Function::kMin, -32768, 32767, -32768},
    {Function::kMax, -3, 2, 2},
    {Function::kMax, 2, -3, 2},
    {Function::kMax, -5, -5, -5},
    {Function::kMax, 32767, -32768, 32767},
    {Function::kWrap45, 0, 0, 0},
    {Function::kWrap45, 45, 0, 45},
    {Function::kWrap45, 46, 0, 1},
    {Function::kWrap45, 90, 0, 45},
    {Function::kWrap45, -10, 0, -10},
    {Function::kWrapDegrees, 0, 0, 0},
    {Function::kWrapDegrees, 359, 0, 359},
    {Function::kWrapDegrees, 360, 0, 0},
    {Function::kWrapDegrees, 719, 0, 359},
    {Function::kWrapDegrees, 720, 0, 360},
    {Function::kWrapDegrees, -1, 0, -1},
};

TEST(TablesTest, IntegerFunctions) {
  for (const IntCase& c : kIntCases) {
    int16_t result = 0;
    switch (c.function) {
      case Function::kMin:
        result = MinInt(c.a, c.b);
        break;
      case Function::kMax:
        result = MaxInt(c.a, c.b);
        break;
      case Function::kWrap45:
        result = Wrap45(c.a);
        break;
      case Function::kWrapDegrees:
        result = WrapDegrees(c.a);
        break;
    }
    // A scoped enum has no stream output, so the function is printed as its number, from 0 for
    // kMin to 3 for kWrapDegrees.
    EXPECT_EQ(result, c.expected) << static_cast<int>(c.function) << " " << c.a << " " << c.b;
  }
}

}  // namespace
