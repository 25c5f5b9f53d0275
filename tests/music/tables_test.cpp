// The player's constant tables against their defining rules and their telling entries.
#include "music/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using music::FreqOfPeriod;
using music::NoteOfPeriod;
using music::PeriodTable;

// Checks the tables at their edges and at entries where a different rounding or an index off by
// one would show. The tables depend on each other: PeriodTable spans 108 to 907, and FreqOfPeriod
// has values from 108 on.
TEST(TablesTest, FreqOfPeriodEntries) {
  struct Case {
    int period;
    uint16_t value;
  };
  const Case kCases[] = {{0, 0},     {107, 0},   {108, 1104}, {113, 1055},
                         {428, 278}, {856, 139}, {907, 131},  {908, 3579364 / 908 / 30}};
  for (const Case& c : kCases) EXPECT_EQ(FreqOfPeriod[c.period], c.value) << c.period;
}

TEST(TablesTest, NoteOfPeriodBoundaries) {
  struct Case {
    int period;
    int note;
  };
  const Case kCases[] = {{0, 35},   {113, 35}, {114, 34}, {120, 34}, {121, 33}, {127, 33},
                         {428, 12}, {429, 11}, {763, 1},  {808, 1},  {809, 0},  {856, 0}};
  for (const Case& c : kCases) EXPECT_EQ(NoteOfPeriod[c.period], c.note) << c.period;
}

TEST(TablesTest, PeriodTableTellingRows) {
  EXPECT_EQ(PeriodTable[0][0], 856);
  EXPECT_EQ(PeriodTable[0][12], 428);
  EXPECT_EQ(PeriodTable[0][35], 113);
  EXPECT_EQ(PeriodTable[7][0], 814);
  EXPECT_EQ(PeriodTable[7][35], 108);
  EXPECT_EQ(PeriodTable[8][0], 907);
  // Row 8 is row 0 moved up by one place, with 907 put in front.
  for (int n = 1; n < 36; ++n) EXPECT_EQ(PeriodTable[8][n], PeriodTable[0][n - 1]);
  EXPECT_EQ(PeriodTable[15][0], 862);
  EXPECT_EQ(PeriodTable[15][25], 203);
  EXPECT_EQ(PeriodTable[15][35], 114);
  EXPECT_EQ(PeriodTable[1][34], 119);
  int lowest = 10000;
  int highest = 0;
  for (const auto& row : PeriodTable) {
    for (int n = 0; n < 36; ++n) {
      if (n > 0) {
        EXPECT_LT(row[n], row[n - 1]);
      }
      lowest = std::min<int>(lowest, row[n]);
      highest = std::max<int>(highest, row[n]);
    }
  }
  EXPECT_EQ(lowest, 108);
  EXPECT_EQ(highest, 907);
}

TEST(TablesTest, VolumePanAndSine) {
  EXPECT_EQ(music::VolumeTable[0], 0x6D60);
  EXPECT_EQ(music::VolumeTable[63], 0xDFC0);
  EXPECT_EQ(music::VolumeTable[0] >> 8, music::kSilenceLevel);
  for (int i = 1; i < 64; ++i) EXPECT_GT(music::VolumeTable[i], music::VolumeTable[i - 1]);
  const uint8_t* six = music::PanTable(6);
  const std::vector<int> pans(six, six + 6);
  EXPECT_EQ(pans, (std::vector<int>{5, 5, 10, 10, 10, 5}));
  // The 32 entries are half a sine wave of height 255, rounded to nearest: entry 4 is 97.6 and
  // entry 31 is 24.99, which truncation would turn into 97 and 24.
  EXPECT_EQ(music::VibratoSine[4], 98);
  EXPECT_EQ(music::VibratoSine[16], 255);
  EXPECT_EQ(music::VibratoSine[31], 25);
}

}  // namespace
