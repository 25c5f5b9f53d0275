// What every screen wipe leaves behind and reports, with a different or the same picture
// in pages 2 and 3: page 0 shown with the new picture, pages 2 and 3 and the palette
// untouched, the draw page, and the events of its start, its end and each page shown.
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

struct EndCase {
  const char* name;
  void (*transition)();
  bool identical_pages;  // page 2 holds the new picture too
  bool draws_into_shown_page;
};
const EndCase kEndCases[] = {
    {"MeltTransition", MeltTransition, false, false},
    {"MeltTransition", MeltTransition, true, false},
    {"TileSweepTransition", TileSweepTransition, false, true},
    {"TileSweepTransition", TileSweepTransition, true, true},
    {"TileDissolveTransition", TileDissolveTransition, false, true},
    {"TileDissolveTransition", TileDissolveTransition, true, true},
};

TEST_F(TransitionsTest, EachLeavesTheNewPictureShownInPageZeroAndReportsItsSpan) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(std::string(c.name) + (c.identical_pages ? " with identical pages" : ""));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) SetPixel(2, x, y, c.identical_pages ? New(x, y) : Old(x, y));
    }
    const Image old_page = Capture(machine_.vga(), 2);
    const Image page_one = Capture(machine_.vga(), 1);
    const auto dac = DacNow();
    MxSetDrawPage(1);
    recorder_.events.clear();
    recorder_.shown.clear();
    const int64_t start_ps = machine_.now_ps();

    c.transition();

    ExpectImage(Picture(New), Capture(machine_.vga(), 0), "page 0");
    ExpectImage(old_page, Capture(machine_.vga(), 2), "page 2");
    ExpectImage(Picture(New), Capture(machine_.vga(), 3), "page 3");
    EXPECT_EQ(MxGetShownPage(), 0);
    const auto dac_after = DacNow();
    for (int i = 0; i < 256; ++i) {
      EXPECT_TRUE(dac[i].r == dac_after[i].r && dac[i].g == dac_after[i].g &&
                  dac[i].b == dac_after[i].b)
          << "DAC " << i;
    }
    if (c.draws_into_shown_page) {
      EXPECT_EQ(MxGetDrawPage(), 1);
      // Nothing ran past the bottom of page 0 into page 1.
      ExpectImage(page_one, Capture(machine_.vga(), 1), "page 1");
      EXPECT_EQ(recorder_.Count(pc::DemoEventKind::kPageShown), 2);
    }
    // The screen shows the old picture first, then only ever page 0 or 1, last page 0.
    ASSERT_GE(recorder_.shown.size(), 2u);
    ExpectImage(old_page, recorder_.shown.front(), "first page shown");
    ExpectImage(Picture(New), recorder_.shown.back(), "last page shown");

    ASSERT_GE(recorder_.events.size(), 2u);
    const Event& first = recorder_.events.front();
    const Event& last = recorder_.events.back();
    EXPECT_EQ(first.kind, pc::DemoEventKind::kTransitionStart);
    EXPECT_EQ(first.name, c.name);
    EXPECT_EQ(first.time_ps, start_ps);
    EXPECT_EQ(last.kind, pc::DemoEventKind::kTransitionEnd);
    EXPECT_EQ(last.name, c.name);
    EXPECT_EQ(last.time_ps, machine_.now_ps());
    EXPECT_EQ(recorder_.Count(pc::DemoEventKind::kTransitionStart), 1);
    EXPECT_EQ(recorder_.Count(pc::DemoEventKind::kTransitionEnd), 1);
  }
}

}  // namespace
