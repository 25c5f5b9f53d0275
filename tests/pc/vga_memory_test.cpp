// The CPU window onto the planes: memory map decode, misc RAM enable, chain-4, odd/even
// and planar addressing, and the map mask.
#include <gtest/gtest.h>

#include "pc/vga/vga.h"
#include "vga_test_support.h"

namespace pc {
namespace {

using namespace vga_test;

class VgaMemoryTest : public ::testing::Test {
 protected:
  // From power-on state: planes clear, whatever the BIOS did.
  VgaMemoryTest() : machine_(InstantConfig()), current_(machine_) { vga().PowerOn(); }
  Vga& vga() { return machine_.vga(); }
  // Planar, all planes enabled, plain write mode 0.
  void Planar(uint8_t gr6) {
    Out8(0x3C2, 0x63);
    Seq(0x04, 0x06);
    Seq(0x02, 0x0F);
    Gc(0x05, 0x00);
    Gc(0x06, gr6);
    Gc(0x08, 0xFF);
  }
  Machine machine_;
  ScopedCurrentMachine current_;
};

TEST_F(VgaMemoryTest, WindowFollowsMemoryMapSelect) {
  struct Case {
    uint8_t gr6;
    uint32_t address;
    bool mapped;
    uint16_t planar;
  };
  const Case kCases[] = {
      {0x00, 0xA0000, true, 0x0000}, {0x00, 0xAFFFF, true, 0xFFFF},
      {0x00, 0xB1234, true, 0x1234},  // 128 KB window wraps onto the 64 KB planes
      {0x04, 0xA0010, true, 0x0010}, {0x04, 0xAFFFF, true, 0xFFFF},
      {0x04, 0xB0000, false, 0},     {0x08, 0xB0000, true, 0x0000},
      {0x08, 0xB7FFF, true, 0x7FFF}, {0x08, 0xB8000, false, 0},
      {0x08, 0xA0000, false, 0},     {0x0C, 0xB8000, true, 0x0000},
      {0x0C, 0xBFFFF, true, 0x7FFF}, {0x0C, 0xB7FFF, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "GR6=" << int(c.gr6) << " at " << std::hex << c.address);
    vga().PowerOn();
    Planar(c.gr6);
    machine_.WriteMemory8(c.address, 0x5A);
    if (c.mapped) {
      for (int plane = 0; plane < 4; ++plane) EXPECT_EQ(vga().PlaneByte(plane, c.planar), 0x5A);
      EXPECT_EQ(machine_.ReadMemory8(c.address), 0x5A);
    } else {
      EXPECT_EQ(machine_.ReadMemory8(c.address), 0xFF);
    }
  }
}

TEST_F(VgaMemoryTest, MiscBit1DisablesDecoding) {
  Planar(0x04);
  Out8(0x3C2, 0x61);
  VideoWrite8(0x0100, 0x77);
  EXPECT_EQ(VideoRead8(0x0100), 0xFF);
  for (int plane = 0; plane < 4; ++plane) EXPECT_EQ(vga().PlaneByte(plane, 0x0100), 0x00);
  Out8(0x3C2, 0x63);
  VideoWrite8(0x0100, 0x77);
  EXPECT_EQ(vga().PlaneByte(3, 0x0100), 0x77);
}

TEST_F(VgaMemoryTest, MapMaskSelectsPlanes) {
  Planar(0x04);
  struct Case {
    uint8_t map_mask;
    uint8_t expected[4];
  };
  const Case kCases[] = {
      {0x01, {0xC3, 0, 0, 0}},
      {0x0A, {0, 0xC3, 0, 0xC3}},
      {0x0F, {0xC3, 0xC3, 0xC3, 0xC3}},
      {0x00, {0, 0, 0, 0}},
  };
  uint16_t offset = 0x2000;
  for (const Case& c : kCases) {
    Seq(0x02, c.map_mask);
    VideoWrite8(offset, 0xC3);
    for (int plane = 0; plane < 4; ++plane) {
      EXPECT_EQ(vga().PlaneByte(plane, offset), c.expected[plane])
          << "mask " << int(c.map_mask) << " plane " << plane;
    }
    ++offset;
  }
}

TEST_F(VgaMemoryTest, Chain4PicksPlaneFromLowAddressBits) {
  ProgramStandardMode(kMode13h);
  for (uint16_t offset : {0x0000, 0x0001, 0x0002, 0x0003, 0x1235, 0xFFFE}) {
    VideoWrite8(offset, static_cast<uint8_t>(offset ^ 0xA5));
  }
  for (uint16_t offset : {0x0000, 0x0001, 0x0002, 0x0003, 0x1235, 0xFFFE}) {
    EXPECT_EQ(vga().PlaneByte(offset & 3, offset & 0xFFFC), static_cast<uint8_t>(offset ^ 0xA5));
    EXPECT_EQ(VideoRead8(offset), static_cast<uint8_t>(offset ^ 0xA5));
  }
  // The other planes at that planar address are untouched.
  EXPECT_EQ(vga().PlaneByte(1, 0x1234), static_cast<uint8_t>(0x1235 ^ 0xA5));
  EXPECT_EQ(vga().PlaneByte(0, 0x1234), 0);
  // The map mask still applies to the plane that chain-4 selects.
  Seq(0x02, 0x0E);
  VideoWrite8(0x0100, 0x11);
  EXPECT_EQ(vga().PlaneByte(0, 0x0100), 0x00);
  VideoWrite8(0x0101, 0x22);
  EXPECT_EQ(vga().PlaneByte(1, 0x0100), 0x22);
}

TEST_F(VgaMemoryTest, OddEvenSplitsCharactersAndAttributes) {
  ProgramStandardMode(kMode3);
  const uint32_t text = 0xB8000;
  machine_.WriteMemory8(text + 0, 'A');
  machine_.WriteMemory8(text + 1, 0x1E);
  machine_.WriteMemory8(text + 2 * 81, 'B');
  machine_.WriteMemory8(text + 2 * 81 + 1, 0x4F);
  EXPECT_EQ(vga().PlaneByte(0, 0), 'A');
  EXPECT_EQ(vga().PlaneByte(1, 0), 0x1E);
  EXPECT_EQ(vga().PlaneByte(0, 162), 'B');
  EXPECT_EQ(vga().PlaneByte(1, 162), 0x4F);
  EXPECT_EQ(vga().PlaneByte(0, 163), 0);
  EXPECT_EQ(vga().PlaneByte(2, 162), 0);  // mode 3's map mask 03h keeps the font plane
  // Host odd/even reads: even addresses from plane 0, odd ones from plane 1.
  EXPECT_EQ(machine_.ReadMemory8(text + 162), 'B');
  EXPECT_EQ(machine_.ReadMemory8(text + 163), 0x4F);
  // Planes 2 and 3 pair the same way when the map mask enables them.
  Seq(0x02, 0x0C);
  machine_.WriteMemory8(text + 5, 0x99);
  EXPECT_EQ(vga().PlaneByte(3, 4), 0x99);
  EXPECT_EQ(vga().PlaneByte(2, 4), 0x00);
}

TEST_F(VgaMemoryTest, PlanarReadsFollowReadMapSelect) {
  Planar(0x04);
  for (int plane = 0; plane < 4; ++plane) vga().SetPlaneByte(plane, 0x4000, uint8_t(0x10 + plane));
  for (int plane = 0; plane < 4; ++plane) {
    Gc(0x04, static_cast<uint8_t>(plane));
    EXPECT_EQ(VideoRead8(0x4000), 0x10 + plane);
  }
}

}  // namespace
}  // namespace pc
