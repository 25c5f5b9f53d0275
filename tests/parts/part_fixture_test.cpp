// The part fixture's hand-over state is the driver's: mode 0 with page 0 shown, colour 0
// black, a ShadowPalette to fill.
#include "part_fixture.h"

#include "modex/mx_state.h"

namespace {

TEST(PartFixture, StartsInTheDriversHandOverState) {
  parts_testing::PartMachine part_machine;
  EXPECT_EQ(g_mx.PageCount, 4);
  EXPECT_EQ(g_mx.ShownPage, 0);
  EXPECT_NE(ShadowPalette, nullptr);
  EXPECT_TRUE(part_machine.log().events.empty());
}

}  // namespace
