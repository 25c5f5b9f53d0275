// The DAC: write and read indices with auto-increment, the shared address register,
// 6-bit components, the DAC state port, and the PEL mask and 6-to-8-bit expansion as the
// scan-out applies them.
#include <gtest/gtest.h>

#include "pc/vga/vga.h"
#include "vga_test_support.h"

namespace pc {
namespace {

using namespace vga_test;

class VgaDacTest : public ::testing::Test {
 protected:
  VgaDacTest() : machine_(InstantConfig()), current_(machine_) { vga().PowerOn(); }
  Vga& vga() { return machine_.vga(); }
  Machine machine_;
  ScopedCurrentMachine current_;
};

TEST_F(VgaDacTest, WritesAutoIncrementAndWrap) {
  Out8(0x3C8, 254);
  const uint8_t values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (uint8_t v : values) Out8(0x3C9, v);
  EXPECT_EQ(vga().Dac(254).r, 1);
  EXPECT_EQ(vga().Dac(254).b, 3);
  EXPECT_EQ(vga().Dac(255).g, 5);
  EXPECT_EQ(vga().Dac(0).r, 7);  // 255 wraps to 0
  EXPECT_EQ(vga().Dac(0).b, 9);
  EXPECT_EQ(In8(0x3C8), 1);
}

TEST_F(VgaDacTest, ComponentsAreSixBitsAndStoredAsTheyArrive) {
  SetDac(10, 0x3F, 0x3F, 0x3F);
  Out8(0x3C8, 10);
  Out8(0x3C9, 0xC1);  // only red written so far
  EXPECT_EQ(vga().Dac(10).r, 0x01);
  EXPECT_EQ(vga().Dac(10).g, 0x3F);
  Out8(0x3C9, 0xFF);
  EXPECT_EQ(vga().Dac(10).g, 0x3F);
}

TEST_F(VgaDacTest, ReadsAutoIncrementFromTheReadIndex) {
  SetDac(20, 1, 2, 3);
  SetDac(21, 4, 5, 6);
  Out8(0x3C7, 20);
  EXPECT_EQ(In8(0x3C7), 0x03);  // DAC in read mode
  uint8_t got[6];
  for (uint8_t& g : got) g = In8(0x3C9);
  const uint8_t expected[] = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], expected[i]) << i;
  Out8(0x3C8, 0);
  EXPECT_EQ(In8(0x3C7), 0x00);
}

TEST_F(VgaDacTest, OneAddressRegisterServesBothDirections) {
  SetDac(40, 10, 11, 12);
  SetDac(41, 13, 14, 15);
  // Writing 3C7h with N makes the write index N + 1.
  Out8(0x3C7, 40);
  EXPECT_EQ(In8(0x3C8), 41);
  Out8(0x3C9, 33);
  EXPECT_EQ(vga().Dac(41).r, 33);
  // Writing 3C8h with N makes the read index N.
  Out8(0x3C8, 40);
  EXPECT_EQ(In8(0x3C9), 10);
}

TEST_F(VgaDacTest, ScanOutAppliesPelMaskAndExpandsComponents) {
  ProgramStandardMode(kMode13h);
  SetDac(0x35, 0x3F, 0x20, 0x01);
  SetDac(0x05, 0x10, 0x00, 0x2A);
  VideoWrite8(0, 0x35);
  EXPECT_EQ(Pixel(vga().RenderNow(), 0, 0), 0xFF8204u);  // (c << 2) | (c >> 4)
  EXPECT_EQ(Rgb6(0x3F, 0x20, 0x01), 0xFF8204u);
  Out8(0x3C6, 0x0F);
  EXPECT_EQ(vga().PelMask(), 0x0F);
  EXPECT_EQ(Pixel(vga().RenderNow(), 0, 0), Rgb6(0x10, 0x00, 0x2A));
}

}  // namespace
}  // namespace pc
