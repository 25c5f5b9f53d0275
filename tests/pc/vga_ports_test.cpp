// The VGA's port map: unmapped ports, misc output, the colour/mono CRTC addresses, the
// CR11 write protect, the attribute flip-flop and register read-back.
#include <gtest/gtest.h>

#include "pc/vga/vga.h"
#include "vga_test_support.h"

namespace pc {
namespace {

using namespace vga_test;

class VgaPortsTest : public ::testing::Test {
 protected:
  VgaPortsTest() : machine_(InstantConfig()), current_(machine_) {
    vga().PowerOn();
    Out8(0x3C2, 0x63);
  }
  Vga& vga() { return machine_.vga(); }
  Machine machine_;
  ScopedCurrentMachine current_;
};

TEST_F(VgaPortsTest, UnmappedPortsReadFF) {
  for (uint16_t port : {0x3B0, 0x3B3, 0x3B8, 0x3BF, 0x3CB, 0x3CD, 0x3D0, 0x3D6, 0x3DB, 0x3DF}) {
    EXPECT_EQ(In8(port), 0xFF) << std::hex << port;
  }
  // With the CRTC at 3Dxh the monochrome addresses are unmapped too.
  EXPECT_EQ(In8(0x3B4), 0xFF);
  EXPECT_EQ(In8(0x3B5), 0xFF);
  EXPECT_EQ(In8(0x3BA), 0xFF);
}

TEST_F(VgaPortsTest, MiscOutputWrittenAt3C2ReadAt3CC) {
  Out8(0x3C2, 0xE7);
  EXPECT_EQ(In8(0x3CC), 0xE7);
  EXPECT_EQ(vga().MiscOutput(), 0xE7);
}

TEST_F(VgaPortsTest, CrtcMovesWithMiscBit0) {
  Crtc(0x13, 0x28);
  EXPECT_EQ(ReadCrtc(0x13), 0x28);
  Out8(0x3C2, 0x62);
  Out8(0x3B4, 0x13);
  EXPECT_EQ(In8(0x3B5), 0x28);
  Out8(0x3B5, 0x30);
  EXPECT_EQ(vga().Crtc(0x13), 0x30);
  EXPECT_EQ(In8(0x3D5), 0xFF);
  Out8(0x3D5, 0x99);  // ignored: nothing answers at 3D5h now
  EXPECT_EQ(vga().Crtc(0x13), 0x30);
}

TEST_F(VgaPortsTest, Cr11Bit7ProtectsCr00ToCr07) {
  UnprotectCrtc();
  for (uint8_t i = 0; i <= 7; ++i) Crtc(i, 0x11);
  Crtc(0x11, 0x8E);
  struct Case {
    uint8_t index, write, expected;
  };
  const Case kCases[] = {
      {0x00, 0x5F, 0x11}, {0x04, 0x54, 0x11},
      {0x06, 0xBF, 0x11}, {0x07, 0x00, 0x01},  // only the line compare bit 8 gets through
      {0x07, 0xFF, 0x11}, {0x08, 0x22, 0x22},  // CR08 and above are not protected
      {0x13, 0x50, 0x50},
  };
  for (const Case& c : kCases) {
    Crtc(c.index, c.write);
    EXPECT_EQ(vga().Crtc(c.index), c.expected) << "CR" << std::hex << int(c.index);
  }
  UnprotectCrtc();
  Crtc(0x00, 0x5F);
  EXPECT_EQ(vga().Crtc(0x00), 0x5F);
}

TEST_F(VgaPortsTest, AttributeFlipFlopAlternatesAndStatusReadResetsIt) {
  In8(0x3DA);
  Out8(0x3C0, 0x05);  // index
  Out8(0x3C0, 0x2A);  // data
  Out8(0x3C0, 0x33);  // index again, display on
  Out8(0x3C0, 0x04);
  EXPECT_EQ(vga().Attribute(0x05), 0x2A);
  EXPECT_EQ(vga().Attribute(0x13), 0x04);
  EXPECT_EQ(In8(0x3C0), 0x33);  // index with the palette address source bit
  EXPECT_EQ(In8(0x3C1), 0x04);
  // Half-way (an index written), a status read makes the next write an index again.
  Out8(0x3C0, 0x10);
  In8(0x3DA);
  Out8(0x3C0, 0x12);
  Out8(0x3C0, 0x07);
  EXPECT_EQ(vga().Attribute(0x12), 0x07);
  EXPECT_NE(vga().Attribute(0x10), 0x12);
  // Palette registers hold six bits.
  Attr(0x02, 0xFF);
  EXPECT_EQ(vga().Attribute(0x02), 0x3F);
}

TEST_F(VgaPortsTest, IndexedRegistersReadBack) {
  Seq(0x02, 0x0A);
  EXPECT_EQ(In8(0x3C4), 0x02);
  EXPECT_EQ(In8(0x3C5), 0x0A);
  EXPECT_EQ(vga().Sequencer(2), 0x0A);
  Gc(0x08, 0x3C);
  EXPECT_EQ(In8(0x3CE), 0x08);
  EXPECT_EQ(In8(0x3CF), 0x3C);
  EXPECT_EQ(vga().Graphics(8), 0x3C);
  Crtc(0x0C, 0x12);
  EXPECT_EQ(In8(0x3D4), 0x0C);
  EXPECT_EQ(In8(0x3D5), 0x12);
}

}  // namespace
}  // namespace pc
