// OpeningTitlePart: the ramps light exactly one word's colours at each hold, keys never
// shorten it, and it hands over the title picture shown on page 0, colours 1..16 at
// (1, 1, 1) and the small logo's palette.
#include "parts/opening_title.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "driver/picture_store.h"
#include "modex/mx_state.h"
#include "part_support.h"
#include "pc/access.h"
#include "toolkit/tables.h"

namespace {

using namespace parts_testing;
using pc::DemoEventKind;

// Copies of DAC colours 1..16 at the first frame end after each chosen time.
class DacSampler : public pc::MachineObserver {
 public:
  explicit DacSampler(std::vector<int64_t> times) : times_(std::move(times)) {}
  void OnFrameBoundary(int64_t time_ps) override {
    while (samples.size() < times_.size() && time_ps >= times_[samples.size()]) {
      std::array<pc::DacColor, 17> colours{};
      for (int c = 1; c <= 16; ++c) colours[c] = pc::CurrentMachine()->vga().Dac(c);
      samples.push_back(colours);
    }
  }
  std::vector<std::array<pc::DacColor, 17>> samples;

 private:
  std::vector<int64_t> times_;
};

TEST(OpeningTitlePart, ColourListsHoldTheMasksOfTheirBitRule) {
  struct Case {
    std::vector<uint8_t> list;
    int set_bit;
    int clear_bit;  // -1: none
  };
  const Case kCases[] = {
      {{LayerMaskTable[0].begin(), LayerMaskTable[0].end()}, 0, -1},
      {{TitleWord1In.begin(), TitleWord1In.end()}, 1, 0},
      {{TitleWord0Out.begin(), TitleWord0Out.end()}, 0, 1},
      {{LayerMaskTable[3].begin(), LayerMaskTable[3].end()}, 3, -1},
      {{TitleWord3In.begin(), TitleWord3In.end()}, 3, 2},
      {{TitleWord2Out.begin(), TitleWord2Out.end()}, 2, 3},
  };
  for (const Case& c : kCases) {
    std::vector<uint8_t> expected;
    for (uint8_t m = 0; m < 16; ++m) {
      if ((m >> c.set_bit & 1) && (c.clear_bit < 0 || !(m >> c.clear_bit & 1))) {
        expected.push_back(m);
      }
    }
    EXPECT_EQ(c.list, expected) << "bit " << c.set_bit << " set, bit " << c.clear_bit;
  }
  const std::vector<uint8_t> all_but_word2(TitleAllButWord2.begin(), TitleAllButWord2.end());
  EXPECT_EQ(all_but_word2, (std::vector<uint8_t>{0, 1, 2, 3, 8, 9, 10, 11}));
  EXPECT_EQ(TitleRampGrey(1, true), 1);
  EXPECT_EQ(TitleRampGrey(63, true), 63);
  EXPECT_EQ(TitleRampGrey(1, false), 63);
  EXPECT_EQ(TitleRampGrey(63, false), 1);
}

// Each hold shows one word: colour 1 + m is white exactly when mask m has that word's bit.
TEST(OpeningTitlePart, EachHoldLightsExactlyOneWord) {
  PartMachine m;
  const int64_t start_ps = m.now_ps();
  // The times of steps after the picture is shown: ramps of 8 colours take 1,008 ms, of
  // 4 colours 504 ms, the logo fade 930 ms; the holds are 300, 300, 1800, 1200, 1500 ms.
  // The shown page's retrace waits lie before; samples are taken in the middle of holds.
  const int64_t shown_ps = start_ps + 2 * 15 * kMs;  // the two page shows, at most
  DacSampler ordered(
      {shown_ps + 2000 * kMs, shown_ps + 4000 * kMs, shown_ps + 6500 * kMs, shown_ps + 8500 * kMs});
  m.machine().AddObserver(&ordered);
  m.Run(OpeningTitlePart);
  m.machine().RemoveObserver(&ordered);
  ASSERT_EQ(ordered.samples.size(), 4u);
  struct Case {
    int sample;
    int bit;
  };
  const Case kCases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}};
  for (const Case& c : kCases) {
    for (int mask = 0; mask < 16; ++mask) {
      const pc::DacColor colour = ordered.samples[c.sample][mask + 1];
      if (mask >> c.bit & 1) {
        EXPECT_EQ(colour.r, 63) << "sample " << c.sample << " mask " << mask;
      } else {
        EXPECT_LE(colour.r, 1) << "sample " << c.sample << " mask " << mask;
      }
      EXPECT_EQ(colour.r, colour.g);
      EXPECT_EQ(colour.r, colour.b);
    }
  }
  // The title background stays black until the flash, and is at the ramp's floor after it.
  EXPECT_EQ(ordered.samples[1][1].r, 0);
  EXPECT_EQ(ordered.samples[2][1].r, 1);
}

TEST(OpeningTitlePart, KeysDoNotShortenItAndItHandsOverTheTitle) {
  PartMachine m;
  const int64_t start_ps = m.now_ps();
  m.machine().ScheduleKey(start_ps + 500 * kMs, 'a', 0x1E);
  m.machine().ScheduleKey(start_ps + 5000 * kMs, 0, 0x48);
  EXPECT_EQ(m.Run(OpeningTitlePart), -1);
  // 8 + 4 + 8 + 4 + 8 colours x 63 levels x 2 ms, the logo fade and 5,100 ms of holds.
  EXPECT_GE(m.now_ps() - start_ps, 10062 * kMs);
  EXPECT_LT(m.now_ps() - start_ps, 10200 * kMs);
  EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 2);
  EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(m.log().Count(DemoEventKind::kModuleStart), 1);
  EXPECT_TRUE(pc::KeyPressed());

  const driver::PictureRecord title = StoreRecord(14);
  const std::array<uint8_t, 768> logo = StorePalette(13);
  EXPECT_EQ(g_mx.ShownPage, 0);
  EXPECT_EQ(g_mx.DrawPage, 2);
  for (int y = 0; y < 200; y += 3) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(PagePixel(m, 0, x, y), title.Pixel(x, y)) << x << "," << y;
      ASSERT_EQ(PagePixel(m, 2, x, y), 0) << x << "," << y;
    }
  }
  // Black but for the title's colours at the ramp's floor and the logo's colours.
  std::array<uint8_t, 768> expected{};
  for (int i = 3 * 1; i < 3 * 17; ++i) expected[i] = 1;
  for (int i = 3 * 100; i < 3 * 131; ++i) expected[i] = logo[i];
  ExpectDacHolds(m.machine().vga(), expected, 0, 255);
  for (int i = 3 * 99; i < 3 * 131; ++i) EXPECT_EQ(ShadowPalette[i], logo[i]) << i;
}

}  // namespace
