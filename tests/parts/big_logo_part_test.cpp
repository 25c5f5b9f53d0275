// BigLogoPart: the repeat profile, the full run with the last shown frame left on the
// screen and in page 2, the logo colours, the key rule and the frame pace on a 486.
#include "parts/big_logo_part.h"

#include <cstdint>
#include <vector>

#include "driver/picture_store.h"
#include "modex/mx_state.h"
#include "part_support.h"
#include "toolkit/tables.h"

namespace {

using namespace parts_testing;
using pc::DemoEventKind;

// The profile written out as ranges of entries.
int ExpectedHeight(int p) {
  if (p <= 2 || p >= 43) return 0;
  if (p <= 6 || p >= 39) return 2;
  if (p <= 12 || p >= 33) return 4;
  return 6;
}

TEST(BigLogoPart, RowHeightsAreTheEvenSineProfile) {
  int sum = 0;
  for (int p = 1; p <= kLogoRows; ++p) {
    EXPECT_EQ(LogoRowHeight(p), ExpectedHeight(p)) << p;
    sum += LogoRowHeight(p);
  }
  EXPECT_EQ(sum, 184);
  // Odd quotients (1, 3, 5) plus 0.5 round up to even, even ones round down.
  struct Case {
    int p;
    int32_t quotient;
  };
  const Case kCases[] = {{2, 0}, {3, 1}, {7, 3}, {13, 5}, {23, 6}, {38, 3}, {42, 1}, {43, 0}};
  for (const Case& c : kCases) {
    EXPECT_EQ(TrigTable[4 * c.p].Sin / 150'000, c.quotient) << c.p;
  }
  struct PhaseCase {
    int32_t phase, next;
  };
  const PhaseCase kPhases[] = {{0, 1}, {1, 2}, {43, 44}, {44, 1}};
  for (const PhaseCase& c : kPhases) EXPECT_EQ(NextLogoPhase(c.phase), c.next) << c.phase;
}

// The picture row that lands on row y of a frame with the given phase; 0 for black rows.
std::vector<int> FrameSourceRows(int phase) {
  std::vector<int> rows(200, 0);
  int y = 0;
  for (int r = 1; r <= kLogoRows; ++r) {
    const int entry = r + phase > 45 ? r + phase - 45 : r + phase;
    for (int k = 0; k < ExpectedHeight(entry); ++k) rows[++y] = r + 2;
  }
  return rows;
}

// Every pixel of the page equals the frame built from the logo at that phase.
void ExpectFrame(PartMachine& m, const driver::PictureRecord& logo, uint16_t page, int phase) {
  const std::vector<int> rows = FrameSourceRows(phase);
  for (uint16_t y = 0; y < 200; ++y) {
    for (uint16_t x = 0; x < 320; ++x) {
      const uint8_t want = rows[y] == 0 ? 0 : logo.Pixel(x, rows[y]);
      ASSERT_EQ(PagePixel(m, page, x, y), want) << page << ":" << x << "," << y;
    }
  }
}

TEST(BigLogoPart, RunsAllFramesAndLeavesTheLastShownOne) {
  PartMachine m;
  // The China girl part's leftovers on page 2 dissolve away first.
  MxSetDrawPage(2);
  MxClearPage(9);
  m.Run(BigLogoPart);
  // Two dissolves of two shows each, then 155 frames.
  EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 4 + 155);
  EXPECT_EQ(m.log().Count(DemoEventKind::kTransitionStart), 2);
  EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(m.log().Count(DemoEventKind::kModuleStart), 0);
  EXPECT_EQ(g_mx.ShownPage, 0);
  EXPECT_EQ(g_mx.DrawPage, 1);

  const driver::PictureRecord logo = StoreRecord(16);
  // Frame 154 (phase 22) is on screen and in page 2; frame 155 (phase 23) was never shown.
  ExpectFrame(m, logo, 0, 22);
  ExpectFrame(m, logo, 2, 22);
  ExpectFrame(m, logo, 1, 23);
  ExpectDacHolds(m.machine().vga(), logo.palette, 0, 139);
}

TEST(BigLogoPart, KeyEndsThePartAtTheEndOfItsFrame) {
  const std::vector<int64_t> shows = ShowTimesOfACutRun(BigLogoPart, 3000 * kMs);
  ASSERT_GT(shows.size(), 20u);
  const driver::PictureRecord logo = StoreRecord(16);
  for (const ScriptedKey& key : PlainAndExtendedKeys('x', 0x2D, 0x2D)) {
    SCOPED_TRACE(key.name);
    PartMachine m;
    // Between the shows of frames 9 and 10: frame 10 is drawn, polls and ends the part.
    TypeKeyAt(m, (shows[12] + shows[13]) / 2, key);
    m.Run(BigLogoPart);
    EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 4 + 10);
    ExpectOneCodeRead(m.log(), key);
    DrainKeys();
    EXPECT_FALSE(pc::KeyPressed());
    // Frame 9 (phase 9, on page 0) is shown and copied to page 2.
    EXPECT_EQ(g_mx.ShownPage, 1);
    ExpectFrame(m, logo, 1, 9);
    ExpectFrame(m, logo, 2, 9);
  }
}

TEST(BigLogoPart, EveryFrameMakesTheNextRetraceOnA486) {
  // Two dissolves of two shows each, then the frames.
  ExpectEveryFrameMakesTheNextRetraceOnA486(BigLogoPart, 159, 5);
}

}  // namespace
