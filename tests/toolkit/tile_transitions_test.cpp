// TileSweepTransition and TileDissolveTransition step by step: a timer interrupt during
// each step's delay records the pixels that step copied into page 0 (clearing them to a
// sentinel), so each step's strips or pixels are compared exactly, edges included.
#include "toolkit/transitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modex/modex.h"
#include "pc/crt.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "toolkit/transition_fixture.h"

namespace {

using namespace transition_test;

class TileSweepTest : public TransitionsTest {};
class TileDissolveTest : public TransitionsTest {};

// Pixel (x, y) is copied in step s when a strip of some cell covers it.
bool SweepCovers(int s, int x, int y) {
  for (int j = 0; j < 10; ++j) {
    // Only this cell column and the one to its left can reach column x.
    for (int k = x / 20 - 1; k <= x / 20; ++k) {
      if (k < 0) continue;
      const int left = 20 * k;
      const int top = 20 * j;
      if ((y == top + s || y == top + s + 1) && x >= left && x <= left + 20 - s) return true;
      if ((y == top + 20 - s || y == top + 21 - s) && x >= left + s && x <= left + 19) {
        return true;
      }
    }
  }
  return false;
}

// Divisor 23,864: a tick every 20 ms, so every 30 ms step is seen at least once.
constexpr uint32_t kSweepDivisor = 23'864;

TEST_F(TileSweepTest, CopiesTwoStripsPerCellInEachOfItsTwentyOneSteps) {
  const std::vector<std::vector<int>> footprints = Footprints(TileSweepTransition, kSweepDivisor);
  ASSERT_EQ(footprints.size(), 21u);
  for (int s = 0; s <= 20; ++s) {
    std::vector<bool> seen(kPixelCount, false);
    for (int i : footprints[s]) seen[i] = true;
    for (int i = 0; i < kPixelCount; ++i) {
      if (seen[i] != SweepCovers(s, i % kWidth, i / kWidth)) {
        ADD_FAILURE() << "step " << s << ": pixel (" << i % kWidth << ", " << i / kWidth << ") "
                      << (seen[i] ? "copied" : "not copied");
        break;
      }
    }
  }
}

// The copied run of one row of cell (3, 4) in one step, in cell columns 0..19; rows of the
// cell not listed stay untouched in that step.
struct StripRun {
  int row, first, last;
};
struct SweepCase {
  int step;
  std::vector<StripRun> runs;
};
const SweepCase kSweepCases[] = {
    // Strip one is 21 wide (its last pixel is the next cell's column 0); strip two, 20 wide,
    // lies in the next cell row.
    {0, {{0, 0, 19}, {1, 0, 19}}},
    // Row 0 takes strip two of the cell above from step 1 and its strip one in steps 19 and 20.
    {1, {{0, 1, 19}, {1, 0, 19}, {2, 0, 19}, {19, 1, 19}}},
    {5, {{5, 0, 15}, {6, 0, 15}, {15, 5, 19}, {16, 5, 19}}},
    // The strips meet on the same two rows.
    {10, {{10, 0, 19}, {11, 0, 19}}},
    {19, {{0, 0, 1}, {19, 0, 1}, {1, 19, 19}, {2, 19, 19}}},
    // Step 20: strip one of the cell above (one pixel, rows 0 and 1); strip two is empty.
    {20, {{0, 0, 0}, {1, 0, 0}}},
};

TEST_F(TileSweepTest, StripsShrinkAcrossACell) {
  const std::vector<std::vector<int>> footprints = Footprints(TileSweepTransition, kSweepDivisor);
  ASSERT_EQ(footprints.size(), 21u);
  for (const SweepCase& c : kSweepCases) {
    std::vector<bool> seen(kPixelCount, false);
    for (int i : footprints[c.step]) seen[i] = true;
    for (int row = 0; row < 20; ++row) {
      int first = -1;
      int last = -1;
      for (const StripRun& run : c.runs) {
        if (run.row == row) first = run.first, last = run.last;
      }
      for (int column = 0; column < 20; ++column) {
        const bool expected = column >= first && column <= last;
        EXPECT_EQ(seen[(80 + row) * kWidth + 60 + column], expected)
            << "step " << c.step << ", cell row " << row << ", column " << column;
      }
    }
  }
}

TEST_F(TileSweepTest, WaitsThirtyMillisecondsPerStep) {
  TileSweepTransition();
  ASSERT_EQ(recorder_.events.size(), 4u);
  // From the first show to the last: 21 delays, then at most one frame of retrace wait.
  const int64_t span_ps = recorder_.events[2].time_ps - recorder_.events[1].time_ps;
  EXPECT_GE(span_ps, 630 * pc::kPsPerMs);
  EXPECT_LE(span_ps, 645 * pc::kPsPerMs);
}

// --- TileDissolveTransition -------------------------------------------------------------

// Divisor 597: a tick every 0.5 ms, so every 1 ms step is seen at least once.
constexpr uint32_t kDissolveDivisor = 597;

TEST_F(TileDissolveTest, CopiesOnePixelPerCellInEachOf380Steps) {
  const std::vector<std::vector<int>> footprints =
      Footprints(TileDissolveTransition, kDissolveDivisor);
  ASSERT_EQ(footprints.size(), 381u);
  int step = 0;
  for (int b = 19; b >= 1; --b) {
    for (int a = 20; a >= 1; --a, ++step) {
      std::vector<int> expected;
      for (int j = 0; j < 10; ++j) {
        for (int k = 0; k < 16; ++k) {
          // Offset 20 of the last cell column would be x = 320, off the page.
          if (20 * k + a < kWidth) expected.push_back((20 * j + b) * kWidth + 20 * k + a);
        }
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(footprints[step], expected) << "step " << step << " (a " << a << ", b " << b << ")";
    }
  }
  // Only the final page copy fills the top row of every cell and the screen's column 0.
  std::vector<int> rest;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (y % 20 == 0 || x == 0) rest.push_back(y * kWidth + x);
    }
  }
  std::vector<bool> stepped(kPixelCount, false);
  for (int s = 0; s < 380; ++s) {
    for (int i : footprints[s]) stepped[i] = true;
  }
  std::vector<int> never_stepped;
  for (int i = 0; i < kPixelCount; ++i) {
    if (!stepped[i]) never_stepped.push_back(i);
  }
  EXPECT_EQ(never_stepped.size(), 3390u);
  EXPECT_EQ(never_stepped, rest);
  // The final copy writes the whole page.
  EXPECT_EQ(footprints.back().size(), static_cast<size_t>(kPixelCount));
}

}  // namespace
