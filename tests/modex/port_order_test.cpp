// The order in which the layer programs the card, from the machine's port trace: the mode
// set's register sequence after the BIOS call, and the rectangle fill selecting the map
// mask index once.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "modex/modex.h"
#include "modex_fixture.h"

namespace modex_test {
namespace {

using Write = std::pair<uint16_t, uint8_t>;

std::vector<Write> WritesAfter(const std::vector<pc::PortAccess>& trace, size_t first) {
  std::vector<Write> writes;
  for (size_t i = first; i < trace.size(); ++i) {
    if (trace[i].is_write) writes.emplace_back(trace[i].port, trace[i].value);
  }
  return writes;
}

class PortOrderTest : public ModexTest {
 protected:
  PortOrderTest() { machine_.SetPortTrace(&trace_); }
  ~PortOrderTest() override { machine_.SetPortTrace(nullptr); }
  std::vector<pc::PortAccess> trace_;
};

TEST_F(PortOrderTest, ModeSetProgramsTheRegistersInOrder) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
  // The layer's own writes begin with the memory mode, after the BIOS's mode 13h set.
  size_t start = trace_.size();
  for (size_t i = 0; i + 1 < trace_.size(); ++i) {
    if (trace_[i].is_write && trace_[i].port == 0x3C4 && trace_[i].value == 0x04 &&
        trace_[i + 1].port == 0x3C5 && trace_[i + 1].value == 0x06) {
      start = i;
    }
  }
  ASSERT_LT(start, trace_.size());
  const std::vector<Write> writes = WritesAfter(trace_, start);
  const std::vector<Write> expected = {
      {0x3C4, 0x04},
      {0x3C5, 0x06},  // memory mode: unchained
      {0x3C4, 0x00},
      {0x3C5, 0x01},  // synchronous reset
      {0x3C2, 0x63},  // misc: 25 MHz clock, 400-line polarities
      {0x3C4, 0x00},
      {0x3C5, 0x03},  // reset ends
      {0x3D4, 0x11},
      {0x3D5, 0x0E},  // CR11 with the write protection cleared
      // 320-pixel horizontal
      {0x3D4, 0x00},
      {0x3D5, 0x5F},
      {0x3D4, 0x01},
      {0x3D5, 0x4F},
      {0x3D4, 0x02},
      {0x3D5, 0x50},
      {0x3D4, 0x03},
      {0x3D5, 0x82},
      {0x3D4, 0x04},
      {0x3D5, 0x54},
      {0x3D4, 0x05},
      {0x3D5, 0x80},
      // 400-line vertical
      {0x3D4, 0x06},
      {0x3D5, 0xBF},
      {0x3D4, 0x07},
      {0x3D5, 0x1F},
      {0x3D4, 0x10},
      {0x3D5, 0x9C},
      {0x3D4, 0x11},
      {0x3D5, 0x8E},
      {0x3D4, 0x12},
      {0x3D5, 0x8F},
      {0x3D4, 0x15},
      {0x3D5, 0x96},
      {0x3D4, 0x16},
      {0x3D5, 0xB9},
      // double scan
      {0x3D4, 0x09},
      {0x3D5, 0x41},
      {0x3D4, 0x14},
      {0x3D5, 0x00},
      {0x3D4, 0x17},
      {0x3D5, 0xE3},
      {0x3D4, 0x13},
      {0x3D5, 0x28},  // offset: 320 / 8
      {0x3C4, 0x02},
      {0x3C5, 0x0F},  // all planes for the clear
  };
  ASSERT_GE(writes.size(), expected.size());
  EXPECT_EQ(std::vector<Write>(writes.begin(), writes.begin() + expected.size()), expected);
  // Nothing but the clear and the font look-ups follow: no start address, no panning.
  for (size_t i = expected.size(); i < writes.size(); ++i) {
    EXPECT_NE(writes[i].first, 0x3C0) << i;
    EXPECT_NE(writes[i].first, 0x3D4) << i;
  }
}

TEST_F(PortOrderTest, FillRectSelectsTheMapMaskIndexOnce) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
  const size_t start = trace_.size();
  MxFillRect(5, 10, 30, 20, 7);  // a left edge, a right edge and a middle block
  const std::vector<Write> writes = WritesAfter(trace_, start);
  const std::vector<Write> expected = {{0x3C4, 0x02}, {0x3C5, 0x0E}, {0x3C5, 0x07}, {0x3C5, 0x0F}};
  EXPECT_EQ(writes, expected);
}

}  // namespace
}  // namespace modex_test
