// The graphics controller's data pipeline: latches loaded by every read, write modes 0-3
// with rotate, set/reset, function and bit mask, read modes 0 and 1, and the Mode-X
// latch copy.
#include <gtest/gtest.h>

#include "pc/vga/vga.h"
#include "vga_test_support.h"

namespace pc {
namespace {

using namespace vga_test;

constexpr uint16_t kSource = 0x1000;
constexpr uint16_t kTarget = 0x2000;
// One byte per plane, all different, so a swapped or skipped plane shows up. latches() has plane 0
// in its low byte, which makes these F055330Fh.
constexpr uint8_t kLatched[4] = {0x0F, 0x33, 0x55, 0xF0};

class VgaGraphicsTest : public ::testing::Test {
 protected:
  // Chain-4 and odd/even addressing are off, so one CPU offset selects the same byte in all four
  // planes. The source goes in through SetPlaneByte because a plain CPU write gives each enabled
  // plane the same value.
  VgaGraphicsTest() : machine_(InstantConfig()), current_(machine_) {
    vga().PowerOn();
    Out8(0x3C2, 0x63);
    Seq(0x04, 0x06);
    Seq(0x02, 0x0F);
    Gc(0x06, 0x05);
    Gc(0x08, 0xFF);
    for (int plane = 0; plane < 4; ++plane) vga().SetPlaneByte(plane, kSource, kLatched[plane]);
  }
  Vga& vga() { return machine_.vga(); }
  void ExpectPlanes(uint16_t address, const uint8_t (&expected)[4]) {
    for (int plane = 0; plane < 4; ++plane) {
      EXPECT_EQ(vga().PlaneByte(plane, address), expected[plane]) << "plane " << plane;
    }
  }
  Machine machine_;
  ScopedCurrentMachine current_;
};

TEST_F(VgaGraphicsTest, EveryReadLoadsAllFourLatches) {
  for (int read_mode : {0x00, 0x08}) {
    Gc(0x05, static_cast<uint8_t>(read_mode));
    // kTarget holds zeros, so this read clears the latches; without it the second read mode could
    // pass on values left by the first.
    VideoRead8(kTarget);
    EXPECT_EQ(vga().latches(), 0u);
    VideoRead8(kSource);
    EXPECT_EQ(vga().latches(), 0xF055330Fu);
  }
  // Writes leave the latches alone.
  Gc(0x05, 0x00);
  VideoWrite8(kSource, 0x99);
  EXPECT_EQ(vga().latches(), 0xF055330Fu);
}

TEST_F(VgaGraphicsTest, WriteModesCombineCpuDataWithLatches) {
  struct Case {
    const char* name;
    // rotate_function has the rotate count in bits 0-2 and the function in bits 3-4: 08h is AND,
    // 10h OR, 18h XOR.
    uint8_t mode, set_reset, enable_set_reset, rotate_function, bit_mask, cpu;
    uint8_t expected[4];
  };
  // Mode 2 spreads the low four bits of cpu, one per plane: cpu 0Eh with mask 81h gives plane 1
  // (FFh & 81h) | (33h & 7Eh) = B3h. Mode 3 ANDs the rotated cpu byte with the bit mask and takes
  // its colour from set_reset, whatever enable_set_reset says: mask 0Ch with set_reset 09h gives
  // plane 2 55h & F3h = 51h and plane 3 0Ch | (F0h & F3h) = FCh.
  const Case kCases[] = {
      {"mode 0 plain", 0x00, 0x00, 0x00, 0x00, 0xFF, 0xA5, {0xA5, 0xA5, 0xA5, 0xA5}},
      {"mode 0 rotate 4", 0x00, 0x00, 0x00, 0x04, 0xFF, 0x12, {0x21, 0x21, 0x21, 0x21}},
      {"mode 0 rotate 1", 0x00, 0x00, 0x00, 0x01, 0xFF, 0x01, {0x80, 0x80, 0x80, 0x80}},
      {"mode 0 set/reset", 0x00, 0x05, 0x07, 0x00, 0xFF, 0x3C, {0xFF, 0x00, 0xFF, 0x3C}},
      {"mode 0 AND", 0x00, 0x00, 0x00, 0x08, 0xFF, 0x3C, {0x0C, 0x30, 0x14, 0x30}},
      {"mode 0 OR", 0x00, 0x00, 0x00, 0x10, 0xFF, 0x3C, {0x3F, 0x3F, 0x7D, 0xFC}},
      {"mode 0 XOR", 0x00, 0x00, 0x00, 0x18, 0xFF, 0x3C, {0x33, 0x0F, 0x69, 0xCC}},
      {"mode 0 bit mask", 0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, {0x0F, 0x03, 0x05, 0x00}},
      {"mode 0 mask 0 copies latches",
       0x00,
       0x0F,
       0x0F,
       0x18,
       0x00,
       0xAA,
       {0x0F, 0x33, 0x55, 0xF0}},
      {"mode 1 latches", 0x01, 0x0F, 0x0F, 0x18, 0x0F, 0x00, {0x0F, 0x33, 0x55, 0xF0}},
      {"mode 2 colour 0101", 0x02, 0x00, 0x00, 0x00, 0xFF, 0x05, {0xFF, 0x00, 0xFF, 0x00}},
      {"mode 2 bit mask", 0x02, 0x00, 0x00, 0x00, 0x81, 0x0E, {0x0E, 0xB3, 0xD5, 0xF1}},
      {"mode 2 XOR", 0x02, 0x00, 0x00, 0x18, 0xFF, 0x03, {0xF0, 0xCC, 0x55, 0xF0}},
      {"mode 3 mask from data", 0x03, 0x09, 0x00, 0x00, 0xFF, 0x0C, {0x0F, 0x33, 0x51, 0xFC}},
      {"mode 3 data and bit mask", 0x03, 0x0F, 0x00, 0x00, 0x3C, 0xF0, {0x3F, 0x33, 0x75, 0xF0}},
      {"mode 3 rotated", 0x03, 0x0F, 0x00, 0x04, 0xFF, 0x0F, {0xFF, 0xF3, 0xF5, 0xF0}},
      {"mode 3 function", 0x03, 0x0F, 0x00, 0x18, 0xFF, 0xFF, {0xF0, 0xCC, 0xAA, 0x0F}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Gc(0x05, 0x00);
    Gc(0x03, 0x00);
    Gc(0x08, 0xFF);
    Gc(0x01, 0x00);
    // Bits the bit mask keeps come from the latches, not from the target.
    for (int plane = 0; plane < 4; ++plane) vga().SetPlaneByte(plane, kTarget, 0xEE);
    // Loads the latches that the write below combines with. Another video read between the two
    // would replace them.
    VideoRead8(kSource);
    Gc(0x00, c.set_reset);
    Gc(0x01, c.enable_set_reset);
    Gc(0x03, c.rotate_function);
    Gc(0x08, c.bit_mask);
    Gc(0x05, c.mode);
    VideoWrite8(kTarget, c.cpu);
    ExpectPlanes(kTarget, c.expected);
  }
}

TEST_F(VgaGraphicsTest, LatchCopyMovesFourPixelsPerByte) {
  // The Mode-X screen-to-screen copy: all planes on, bit mask 0, read then write.
  Gc(0x08, 0x00);
  for (uint16_t i = 0; i < 4; ++i) {
    for (int plane = 0; plane < 4; ++plane) {
      // Each byte is distinct, so a copy from the wrong offset or plane is caught: offset 2 of
      // plane 3 holds 23h.
      vga().SetPlaneByte(plane, static_cast<uint16_t>(kSource + 0x100 + i),
                         static_cast<uint8_t>(i * 16 + plane));
    }
  }
  for (uint16_t i = 0; i < 4; ++i) {
    VideoRead8(static_cast<uint16_t>(kSource + 0x100 + i));
    // With bit mask 0 the result is the latches alone and EEh is ignored. Each read needs its
    // write before the next read, as there is a single set of latches.
    VideoWrite8(static_cast<uint16_t>(kTarget + i), 0xEE);
  }
  for (uint16_t i = 0; i < 4; ++i) {
    for (int plane = 0; plane < 4; ++plane) {
      EXPECT_EQ(vga().PlaneByte(plane, static_cast<uint16_t>(kTarget + i)), i * 16 + plane);
    }
  }
  // The map mask still limits which planes take the copy.
  Seq(0x02, 0x06);
  VideoRead8(kSource);
  VideoWrite8(0x3000, 0);
  // Map mask 06h enables planes 1 and 2; planes 0 and 3 keep the zeros already there.
  const uint8_t expected[4] = {0x00, 0x33, 0x55, 0x00};
  ExpectPlanes(0x3000, expected);
}

TEST_F(VgaGraphicsTest, ReadMode1ComparesColours) {
  // Pixels across the planes at kTarget: bit i of plane p is colour bit p of pixel i.
  const uint8_t planes[4] = {0b11001010, 0b10100110, 0b11110000, 0b00000001};
  for (int plane = 0; plane < 4; ++plane) vga().SetPlaneByte(plane, kTarget, planes[plane]);
  struct Case {
    uint8_t compare, care, expected;
  };
  // A result bit is 1 where the pixel equals compare in the planes that care selects. Compare 3
  // with care 3 looks only at planes 0 and 1, so colours 3 and 7 both match, at bits 1 and 7.
  const Case kCases[] = {
      // Pixels, bit 7 to 0: colours 7 5 6 4 1 2 3 8.
      {0x07, 0x0F, 0b10000000}, {0x03, 0x0F, 0b00000010},
      {0x08, 0x0F, 0b00000001}, {0x05, 0x0F, 0b01000000},
      {0x00, 0x0F, 0b00000000}, {0x03, 0x03, 0b10000010},  // planes 2 and 3 ignored
      {0x02, 0x0A, 0b10100110},                            // colour bit 1 set and bit 3 clear
      {0x00, 0x00, 0xFF},                                  // nothing compared: every bit matches
  };
  Gc(0x05, 0x08);
  for (const Case& c : kCases) {
    Gc(0x02, c.compare);
    Gc(0x07, c.care);
    EXPECT_EQ(VideoRead8(kTarget), c.expected)
        << "compare " << int(c.compare) << " care " << int(c.care);
  }
}

TEST_F(VgaGraphicsTest, WordReadLeavesSecondByteInLatches) {
  vga().SetPlaneByte(2, kSource + 1, 0x77);
  const uint16_t low = VideoRead8(kSource);
  // The value comes from plane 0, hence 00h, yet the read latches all four planes of this second
  // byte, which puts plane 2's 77h in bits 16-23 and drops the first byte's latches.
  const uint16_t high = VideoRead8(kSource + 1);
  EXPECT_EQ(low, 0x0F);
  EXPECT_EQ(high, 0x00);
  EXPECT_EQ(vga().latches(), 0x00770000u);
}

}  // namespace
}  // namespace pc
