// The GF1's ports and register file: address pairs, register read-back at 0x80 | reg, the
// 8/16-bit data ports and their latch, the DRAM byte port, the reset register's rules and
// the interrupt source register.
#include <gtest/gtest.h>

#include "pc/gus/gus.h"
#include "pc/gus_test_support.h"

namespace pc {
namespace {

using gus_test::GusRig;

TEST(GusPortsTest, AddressPairEncodingAndReadBack) {
  struct Case {
    uint8_t high_reg;
    uint32_t address;
    uint16_t expected_high;
    uint16_t expected_low;
  };
  // The position keeps the whole 9-bit fraction; loop start and end keep 4 bits of it.
  const Case kCases[] = {
      {0x0A, 0x12345, 0x0246, 0x8A00},
      {0x02, 0x12345, 0x0246, 0x8A00},
      {0x04, 0xFFFFF, 0x1FFF, 0xFE00},
      {0x0A, 0x00080, 0x0001, 0x0000},
  };
  GusRig rig;
  rig.Start();
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "reg " << int(c.high_reg) << " address " << c.address);
    rig.Select(3);
    rig.Reg8(0x00, 3);  // stopped, so the position stays put
    rig.SetAddress(c.high_reg, c.address);
    const uint16_t high = rig.Read16(static_cast<uint8_t>(0x80 | c.high_reg));
    const uint16_t low = rig.Read16(static_cast<uint8_t>(0x80 | (c.high_reg + 1)));
    EXPECT_EQ(high, c.expected_high);
    EXPECT_EQ(low, c.expected_low);
    // The player's reading: (high << 7) | ((low >> 9) & 0x7F), address bits 15..0.
    EXPECT_EQ(static_cast<uint16_t>(high << 7 | ((low >> 9) & 0x7F)), c.address & 0xFFFF);
  }
}

TEST(GusPortsTest, FractionBitsKeptPerRegister) {
  GusRig rig;
  rig.Start();
  rig.Select(0);
  rig.Reg8(0x00, 3);
  rig.SetAddress(0x0A, 0x100, 0x1FF);
  rig.SetAddress(0x02, 0x100, 0x1FF);
  rig.SetAddress(0x04, 0x100, 0x1FF);
  EXPECT_EQ(rig.Read16(0x8B) & 0x1FF, 0x1FF);
  EXPECT_EQ(rig.Read16(0x83) & 0x1FF, 0x1E0);
  EXPECT_EQ(rig.Read16(0x85) & 0x1FF, 0x1E0);
}

TEST(GusPortsTest, RegistersReadBackAtHighBitSet) {
  struct Case {
    uint8_t reg;
    uint16_t written;
    bool wide;
    uint16_t read;
  };
  const Case kCases[] = {
      {0x01, 0x0457, true, 0x0457},  // frequency control
      {0x06, 0x3F, false, 0x3F},     // ramp rate
      {0x07, 0x6D, false, 0x6D},     // ramp start
      {0x08, 0xDF, false, 0xDF},     // ramp end
      {0x09, 0xDFC7, true, 0xDFC0},  // volume: bits 3..0 read as 0
      {0x0C, 0x1A, false, 0x0A},     // pan: bits 3..0
      {0x0D, 0x03, false, 0x03},     // ramp control
      {0x00, 0x0B, false, 0x0B},     // voice control: loop, stop, stopped
  };
  GusRig rig;
  rig.Start();
  rig.Select(5);
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "register " << int(c.reg));
    if (c.wide) {
      rig.Reg16(c.reg, c.written);
      EXPECT_EQ(rig.Read16(static_cast<uint8_t>(0x80 | c.reg)), c.read);
    } else {
      rig.Reg8(c.reg, static_cast<uint8_t>(c.written));
      EXPECT_EQ(rig.Read8(static_cast<uint8_t>(0x80 | c.reg)), c.read);
    }
  }
  // Another voice keeps its own registers.
  rig.Select(6);
  EXPECT_EQ(rig.Read16(0x81), 0);
  // The player reads only the high byte of the volume, through 3X5.
  rig.Select(5);
  EXPECT_EQ(rig.Read8(0x89), 0xDF);
}

TEST(GusPortsTest, LowByteIsOnlyLatchedUntilTheHighByte) {
  GusRig rig;
  rig.Start();
  rig.Select(1);
  rig.Reg16(0x01, 0x1234);
  Out8(0x323, 0x01);
  Out8(0x324, 0xCD);  // latched only
  EXPECT_EQ(rig.Read16(0x81), 0x1234);
  Out8(0x323, 0x01);
  Out8(0x325, 0xAB);
  EXPECT_EQ(rig.Read16(0x81), 0xABCD);
  EXPECT_EQ(In8(0x325), 0xAB);  // high byte alone
}

TEST(GusPortsTest, DramBytePortUsesBothAddressRegisters) {
  GusRig rig;
  rig.Start();
  const uint32_t kAddresses[] = {0x00000, 0x0FFFF, 0x10000, 0x12345, 0xFFFFF};
  for (uint32_t address : kAddresses) rig.Poke(address, static_cast<uint8_t>(address * 7 + 1));
  for (uint32_t address : kAddresses) {
    EXPECT_EQ(rig.Peek(address), static_cast<uint8_t>(address * 7 + 1)) << address;
  }
  // No auto-increment: two writes land on the same byte.
  rig.Reg16(0x43, 0x0200);
  rig.Reg8(0x44, 0);
  Out8(0x327, 0x11);
  Out8(0x327, 0x22);
  EXPECT_EQ(rig.Peek(0x200), 0x22);
  EXPECT_EQ(rig.Peek(0x201), 0x00);
  EXPECT_EQ(rig.gus().dram().Read(0x12345), static_cast<uint8_t>(0x12345 * 7 + 1));
}

TEST(GusPortsTest, ResetIgnoresVoiceWritesAndDramButKeepsRegisters) {
  GusRig rig;
  rig.Start();
  rig.Select(2);
  rig.Reg16(0x01, 0x0400);
  rig.Poke(0x40, 0x55);
  rig.Reg8(0x4C, 0);  // hold the chip in reset
  rig.Reg16(0x01, 0x0800);
  rig.Reg8(0x0C, 3);
  rig.Poke(0x40, 0x66);
  EXPECT_EQ(rig.Read16(0x81), 0x0400);
  EXPECT_EQ(rig.Read8(0x8C), 7);
  EXPECT_EQ(rig.Read8(0x4C), 0);
  rig.Reg8(0x4C, 1);
  EXPECT_EQ(rig.Peek(0x40), 0x55);
  EXPECT_EQ(rig.Read16(0x81), 0x0400);  // reset does not clear voice registers
}

TEST(GusPortsTest, VoicesDoNotRunInReset) {
  GusRig rig;
  rig.Start();
  rig.Select(0);
  rig.SetAddress(0x0A, 0x1000);
  rig.SetAddress(0x04, 0x8000);
  rig.Reg16(0x01, 0x0400);
  rig.Reg8(0x00, 0);
  rig.RunFrames(10);
  EXPECT_EQ(rig.Position() >> 9, 0x100Au);
  rig.Reg8(0x4C, 0);
  rig.RunFrames(100);
  EXPECT_EQ(rig.Position() >> 9, 0x100Au);
  rig.Reg8(0x4C, 1);
  rig.RunFrames(5);
  EXPECT_EQ(rig.Position() >> 9, 0x100Fu);
}

TEST(GusPortsTest, IrqSourceReportsAndClearsWaveInterrupts) {
  GusRig rig;
  rig.Start();
  rig.Select(0);
  EXPECT_EQ(rig.Read8(0x8F), 0xE0);  // none pending
  rig.Select(4);
  rig.SetAddress(0x0A, 0x100);
  rig.SetAddress(0x04, 0x104);
  rig.Reg16(0x01, 0x0400);
  rig.Reg8(0x00, 0x20);  // one-shot with the wave interrupt enabled
  rig.RunFrames(6);
  EXPECT_EQ(rig.Read8(0x80) & 0x81, 0x81);  // stopped, interrupt pending
  EXPECT_EQ(In8(0x226) & 0x20, 0x20);
  EXPECT_EQ(rig.Read8(0x8F), 0x20 | 0x40 | 4);  // wave (bit 7 = 0) on voice 4
  EXPECT_EQ(rig.Read8(0x8F), 0xE0);
  EXPECT_EQ(In8(0x226) & 0x60, 0);
}

}  // namespace
}  // namespace pc
