// ChinaGirlPart: the credit table, the full run with its end state (the
// picture on both frame pages, the credit colours, the empty panel) and the key rule.
#include "parts/china_girl_part.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string_view>
#include <vector>

#include "driver/picture_store.h"
#include "modex/mx_state.h"
#include "part_support.h"
#include "toolkit/fonts.h"

namespace {

using namespace parts_testing;
using pc::DemoEventKind;

TEST(ChinaGirlPart, CreditLinesHoldEighteenShownCharactersBlankWhereDue) {
  std::set<int> blank = {4, 45, 64, 76, 89, 93};
  for (int n = 97; n <= 112; ++n) blank.insert(n);
  const std::string_view kMarks = "\"&)-./:_`~ ";
  for (int n = 1; n <= kCreditLineCount; ++n) {
    const std::string_view line = CreditLines[n - 1];
    ASSERT_EQ(line.size(), 18u) << n;
    const bool is_blank = line.find_first_not_of(' ') == std::string_view::npos;
    EXPECT_EQ(is_blank, blank.count(n) == 1) << n;
    for (char ch : line) {
      const bool letter_or_digit =
          (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
      EXPECT_TRUE(letter_or_digit || kMarks.find(ch) != std::string_view::npos) << n;
    }
  }
}

TEST(ChinaGirlPart, RunsTheMosaicAndAllCreditFrames) {
  PartMachine m;
  // Leftovers of earlier parts on page 2 must not reach the panel.
  MxSetDrawPage(2);
  MxClearPage(7);
  MxSetDrawPage(0);
  m.Run(ChinaGirlPart);
  // One show before the mosaic, then 113 x 12 frames.
  EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 1 + 1356);
  EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(m.log().Count(DemoEventKind::kModuleStart), 0);
  // Frame 1,356 showed page 1 and was drawn on page 0.
  EXPECT_EQ(g_mx.ShownPage, 1);
  EXPECT_EQ(g_mx.DrawPage, 0);

  const driver::PictureRecord record = StoreRecord(12);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(ShadowPalette[i], record.palette[i]) << i;
  // The picture's colours, but the credit colours in their range.
  std::array<uint8_t, 768> expected = record.palette;
  for (int i = 0; i < kCreditColorCount; ++i) {
    for (int component = 0; component < 3; ++component) {
      expected[3 * (kCreditColorFirst + i) + component] = kCreditColors[i][component];
    }
  }
  ExpectDacHolds(m.machine().vga(), expected, 0, 255);
  // The picture left of the panel on both frame pages and on page 3; the last text line
  // has scrolled out of the panel, which is black on every page it is copied to, and
  // page 2 is black for the next part's opening transition.
  for (uint16_t page : {0, 1, 3}) {
    for (uint16_t y = 0; y < 200; ++y) {
      for (uint16_t x = 0; x < 171; ++x) {
        const uint8_t v = record.Pixel(x, y);
        if (v != 255) {
          ASSERT_EQ(PagePixel(m, page, x, y), v) << page << ":" << x << "," << y;
        }
      }
    }
  }
  for (uint16_t page : {0, 1, 2}) {
    for (uint16_t y = 0; y < 200; ++y) {
      for (uint16_t x = page == 2 ? 0 : 171; x < 320; ++x) {
        ASSERT_EQ(PagePixel(m, page, x, y), 0) << page << ":" << x << "," << y;
      }
    }
  }
}

// Non-zero pixels of rows y1..y2 of the panel on a page.
int PanelInk(PartMachine& m, uint16_t page, uint16_t y1, uint16_t y2) {
  int ink = 0;
  for (uint16_t y = y1; y <= y2; ++y) {
    for (uint16_t x = 171; x < 320; ++x) ink += PagePixel(m, page, x, y) != 0;
  }
  return ink;
}

TEST(ChinaGirlPart, KeyEndsThePartAtTheEndOfItsFrame) {
  const std::vector<int64_t> shows = ShowTimesOfACutRun(ChinaGirlPart, 1000 * kMs);
  ASSERT_GT(shows.size(), 20u);
  for (const ScriptedKey& key : PlainAndExtendedKeys('x', 0x2D, 0x2D)) {
    SCOPED_TRACE(key.name);
    PartMachine m;
    // Shows[12] is frame 12's; the key comes while it is drawn, before its poll.
    TypeKeyAt(m, shows[12] + 1 * kMs, key);
    m.Run(ChinaGirlPart);
    EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 13);
    ExpectOneCodeRead(m.log(), key);
    DrainKeys();
    EXPECT_FALSE(pc::KeyPressed());
    // Frame 12 wrote line 1 into rows 181..186 of page 2 and moved it up a row; on the
    // drawing page (0) only its top two rows clear the band.
    EXPECT_EQ(g_mx.DrawPage, 0);
    EXPECT_GT(PanelInk(m, 2, 180, 181), 0);
    EXPECT_GT(PanelInk(m, 2, 182, 185), 0);
    EXPECT_EQ(PanelInk(m, 2, 0, 179), 0);
    EXPECT_EQ(PanelInk(m, 0, 180, 181), PanelInk(m, 2, 180, 181));
    EXPECT_EQ(PanelInk(m, 0, 182, 191), 0);
    // The shown page, frame 11's, has no text yet.
    EXPECT_EQ(PanelInk(m, 1, 0, 199), 0);
  }
}

TEST(ChinaGirlPart, EveryFrameMakesTheNextRetraceOnA486) {
  // One show before the mosaic, then the frames.
  ExpectEveryFrameMakesTheNextRetraceOnA486(ChinaGirlPart, 1357, 2);
}

}  // namespace
