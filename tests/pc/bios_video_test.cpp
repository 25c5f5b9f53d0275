// INT 10h: the register state, palettes, memory and font a mode set leaves, the cursor and
// the 8x8 font pointers.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pc/access.h"
#include "pc/bios/bios.h"
#include "pc/bios/rom_fonts.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "vga_test_support.h"

namespace pc {
namespace {

class BiosVideoTest : public ::testing::Test {
 protected:
  BiosVideoTest() : machine_(MachineConfig{}), current_(machine_) {}
  Vga& vga() { return machine_.vga(); }
  Machine machine_;
  ScopedCurrentMachine current_;
};

// The register sets the BIOS must leave, the same tables the device tests program.
struct ModeRegisters {
  uint8_t mode;
  const vga_test::StandardMode& registers;
};

const ModeRegisters kModes[] = {{0x03, vga_test::kMode3}, {0x13, vga_test::kMode13h}};

TEST_F(BiosVideoTest, ModeSetProgramsTheStandardRegisters) {
  // Start from the other mode each time, with CRTC protection on and CR00 disturbed, so
  // a mode set that forgot to lift the protection would leave CR00 wrong.
  for (const ModeRegisters& m : kModes) {
    SCOPED_TRACE(m.mode);
    BiosSetVideoMode(m.mode == 3 ? 0x13 : 0x03);
    Out8(0x3D4, 0x11);
    Out8(0x3D5, 0x80);
    Out8(0x3D4, 0x00);
    Out8(0x3D5, 0x12);
    BiosSetVideoMode(m.mode);
    EXPECT_EQ(vga().MiscOutput(), m.registers.misc);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(vga().Sequencer(i), m.registers.seq[i]) << "SR" << i;
    for (int i = 0; i < 25; ++i) EXPECT_EQ(vga().Crtc(i), m.registers.crtc[i]) << "CR" << i;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(vga().Graphics(i), m.registers.gc[i]) << "GR" << i;
    for (int i = 0; i < 21; ++i) EXPECT_EQ(vga().Attribute(i), m.registers.attr[i]) << "AR" << i;
    EXPECT_EQ(In8(0x3C6), 0xFF) << "PEL mask";
    EXPECT_EQ(machine_.bios().data().video_mode, m.mode);
  }
}

TEST_F(BiosVideoTest, DefaultPalettes) {
  struct Case {
    uint8_t mode;
    int index;
    DacColor color;
  };
  const Case kCases[] = {
      // Text: the EGA set, indexed by the attribute controller's 6-bit values.
      {0x03, 0x00, {0x00, 0x00, 0x00}},
      {0x03, 0x01, {0x00, 0x00, 0x2A}},
      {0x03, 0x14, {0x2A, 0x15, 0x00}},  // brown
      {0x03, 0x07, {0x2A, 0x2A, 0x2A}},
      {0x03, 0x38, {0x15, 0x15, 0x15}},
      {0x03, 0x3A, {0x15, 0x3F, 0x15}},
      {0x03, 0x3F, {0x3F, 0x3F, 0x3F}},
      {0x03, 0x06, {0x2A, 0x2A, 0x00}},
      {0x03, 64, {0x00, 0x00, 0x00}},
      {0x03, 255, {0x00, 0x00, 0x00}},
      // 13h: the 16 colours, the grey ramp, the hue wheels, black at the top.
      {0x13, 1, {0x00, 0x00, 0x2A}},
      {0x13, 6, {0x2A, 0x15, 0x00}},
      {0x13, 8, {0x15, 0x15, 0x15}},
      {0x13, 14, {0x3F, 0x3F, 0x15}},
      {0x13, 15, {0x3F, 0x3F, 0x3F}},
      {0x13, 16, {0x00, 0x00, 0x00}},
      {0x13, 17, {0x05, 0x05, 0x05}},
      {0x13, 23, {0x18, 0x18, 0x18}},
      {0x13, 31, {0x3F, 0x3F, 0x3F}},
      {0x13, 32, {0x00, 0x00, 0x3F}},  // first wheel: blue
      {0x13, 36, {0x3F, 0x00, 0x3F}},  // magenta
      {0x13, 40, {0x3F, 0x00, 0x00}},  // red
      {0x13, 44, {0x3F, 0x3F, 0x00}},  // yellow
      {0x13, 48, {0x00, 0x3F, 0x00}},  // green
      {0x13, 52, {0x00, 0x3F, 0x3F}},  // cyan
      {0x13, 55, {0x00, 0x10, 0x3F}},
      {0x13, 56, {0x1F, 0x1F, 0x3F}},  // second wheel, paler
      {0x13, 80, {0x2D, 0x2D, 0x3F}},
      {0x13, 104, {0x00, 0x00, 0x1C}},  // darker wheels
      {0x13, 128, {0x0E, 0x0E, 0x1C}},
      {0x13, 176, {0x00, 0x00, 0x10}},
      {0x13, 240, {0x0B, 0x10, 0x0B}},
      {0x13, 247, {0x0B, 0x0C, 0x10}},
      {0x13, 248, {0x00, 0x00, 0x00}},
      {0x13, 255, {0x00, 0x00, 0x00}},
  };
  for (const uint8_t mode : {0x03, 0x13}) {
    BiosSetVideoMode(mode);
    for (const Case& c : kCases) {
      if (c.mode != mode) continue;
      const DacColor got = vga().Dac(c.index);
      EXPECT_EQ(got.r, c.color.r) << "mode " << int(mode) << " entry " << c.index;
      EXPECT_EQ(got.g, c.color.g) << "mode " << int(mode) << " entry " << c.index;
      EXPECT_EQ(got.b, c.color.b) << "mode " << int(mode) << " entry " << c.index;
    }
  }
}

TEST_F(BiosVideoTest, TextModeClearsToGreySpacesUnlessBit7) {
  for (uint16_t cell = 0; cell < 2000; cell += 7) {
    vga().SetPlaneByte(0, static_cast<uint16_t>(cell * 2), 'x');
    vga().SetPlaneByte(1, static_cast<uint16_t>(cell * 2), 0x4E);
  }
  BiosSetVideoMode(0x83);
  EXPECT_EQ(vga().PlaneByte(0, 14), 'x');
  EXPECT_EQ(vga().PlaneByte(1, 14), 0x4E);
  BiosSetVideoMode(0x03);
  for (uint16_t address = 0; address < 0x8000; address += 2) {
    ASSERT_EQ(vga().PlaneByte(0, address), 0x20) << address;
    ASSERT_EQ(vga().PlaneByte(1, address), 0x07) << address;
  }
}

TEST_F(BiosVideoTest, Mode13ClearsTheWindowUnlessBit7) {
  BiosSetVideoMode(0x13);
  // Chain-4: A000:n is plane n & 3 at n & FFFCh.
  VideoWrite8(0x1234, 0x55);
  EXPECT_EQ(vga().PlaneByte(0x1234 & 3, 0x1234 & 0xFFFC), 0x55);
  BiosSetVideoMode(0x93);
  EXPECT_EQ(VideoRead8(0x1234), 0x55);
  // Bytes the chain-4 window never reaches are cleared too, in every plane, so a program
  // that turns chain-4 off after the mode set finds all 256 KB black.
  for (int plane = 0; plane < 4; ++plane) vga().SetPlaneByte(plane, 0x4321, 0x77);
  BiosSetVideoMode(0x13);
  for (uint32_t offset = 0; offset < 0x10000; offset += 97) {
    ASSERT_EQ(VideoRead8(static_cast<uint16_t>(offset)), 0) << offset;
  }
  for (int plane = 0; plane < 4; ++plane) {
    for (uint32_t address = 1; address < 0x10000; address += 89) {
      ASSERT_EQ(vga().PlaneByte(plane, static_cast<uint16_t>(address)), 0) << plane << address;
    }
    EXPECT_EQ(vga().PlaneByte(plane, 0x4321), 0);
  }
}

// A mode set keeps the screen off (sequencer clocking mode bit 5) from its first register
// write until the registers, the palette, the memory and the font are in place, so no
// frame shows old memory through the new mode; the last write turns it on.
TEST_F(BiosVideoTest, ModeSetKeepsTheScreenOffUntilItIsDone) {
  for (uint8_t mode : {uint8_t{0x13}, uint8_t{0x03}}) {
    SCOPED_TRACE(mode);
    std::vector<PortAccess> trace;
    machine_.SetPortTrace(&trace);
    BiosSetVideoMode(mode);
    machine_.SetPortTrace(nullptr);
    ASSERT_GE(trace.size(), 3u);
    uint8_t seq_index = 0xFF;
    bool screen_off = false;
    size_t dac_writes = 0;
    for (size_t i = 0; i < trace.size(); ++i) {
      const PortAccess& access = trace[i];
      if (!access.is_write) continue;
      if (access.port == 0x3C4) seq_index = access.value;
      if (access.port == 0x3C5 && seq_index == 1) screen_off = (access.value & 0x20) != 0;
      if (i + 1 < trace.size()) {
        // Only the final write may turn the screen on; the first writes turn it off.
        EXPECT_TRUE(screen_off || i < 2) << "access " << i << " of " << trace.size();
      }
      if (access.port == 0x3C9) ++dac_writes;
    }
    EXPECT_EQ(dac_writes, 768u);
    EXPECT_FALSE(screen_off);
    EXPECT_EQ(vga().Sequencer(1) & 0x20, 0);
  }
}

TEST_F(BiosVideoTest, TextModeLoadsTheFontIntoPlane2) {
  BiosSetVideoMode(0x13);
  VideoWrite8(static_cast<uint16_t>('A' * 32 + 4), 0xAA);  // disturb plane 2 ('A' row 1)
  BiosSetVideoMode(0x03);
  for (int character : {0x01, int{'A'}, 0xB3, 0xDB, 0xFF}) {
    for (int row = 0; row < 16; ++row) {
      EXPECT_EQ(vga().PlaneByte(2, static_cast<uint16_t>(character * 32 + row)),
                kRomFont8x16[character * 16 + row])
          << "character " << character << " row " << row;
    }
  }
  // The font load leaves odd/even text addressing behind: a write lands in planes 0/1.
  machine_.WriteMemory8(0xB8000 + 2 * 81, 'Q');
  machine_.WriteMemory8(0xB8000 + 2 * 81 + 1, 0x1F);
  EXPECT_EQ(vga().PlaneByte(0, 162), 'Q');
  EXPECT_EQ(vga().PlaneByte(1, 162), 0x1F);
}

TEST_F(BiosVideoTest, ModeSetHomesTheCursorWithTheStandardShape) {
  BiosSetCursor(12, 40);
  EXPECT_EQ(vga().Crtc(0x0E), (12 * 80 + 40) >> 8);
  EXPECT_EQ(vga().Crtc(0x0F), (12 * 80 + 40) & 0xFF);
  BiosSetVideoMode(3);
  EXPECT_EQ(vga().Crtc(0x0A), 0x0D);
  EXPECT_EQ(vga().Crtc(0x0B), 0x0E);
  EXPECT_EQ(vga().Crtc(0x0E), 0);
  EXPECT_EQ(vga().Crtc(0x0F), 0);
  EXPECT_EQ(machine_.bios().data().cursor_row, 0);
  EXPECT_EQ(machine_.bios().data().cursor_column, 0);
}

TEST_F(BiosVideoTest, OtherModesAreIgnored) {
  BiosSetVideoMode(0x13);
  VideoWrite8(100, 9);
  for (uint8_t mode : {0x00, 0x01, 0x07, 0x12, 0x14, 0x92}) BiosSetVideoMode(mode);
  EXPECT_EQ(vga().MiscOutput(), 0x63);
  EXPECT_EQ(VideoRead8(100), 9);
  EXPECT_EQ(machine_.bios().data().video_mode, 0x13);
}

TEST(BiosVideoCostTest, ModeSetCostsItsBusAccesses) {
  MachineConfig config;
  config.profile = CostProfileId::k486;
  Machine machine(config);
  ScopedCurrentMachine current(machine);
  const int64_t start_ps = machine.now_ps();
  BiosSetVideoMode(3);
  // At least the 16,384 word stores of the clear, the 4,096 font bytes and the 768 DAC
  // writes, each at its profile cost.
  const CostProfile& cost = machine.cost();
  EXPECT_GE(machine.now_ps() - start_ps,
            16384 * cost.video_write16_ps + 4096 * cost.video_write8_ps + 768 * cost.vga_out8_ps);
}

TEST_F(BiosVideoTest, FontPointersAddressThe8x8Font) {
  const uint8_t* low = BiosGetFontPointer(3);
  const uint8_t* high = BiosGetFontPointer(4);
  EXPECT_EQ(low, kRomFont8x8);
  EXPECT_EQ(high, kRomFont8x8 + 1024);
  EXPECT_EQ(BiosGetFontPointer(2), nullptr);
  EXPECT_EQ(BiosGetFontPointer(6), nullptr);
}

TEST(RomFontTest, KnownGlyphs) {
  struct Case {
    const uint8_t* font;
    int height;
    int character;
    std::array<uint8_t, 16> rows;
  };
  const Case kCases[] = {
      {kRomFont8x8, 8, 'A', {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}},
      {kRomFont8x8, 8, 0x01, {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}},  // smiley
      {kRomFont8x8, 8, 0x9B, {0x30, 0x78, 0xCC, 0xC0, 0xCC, 0x78, 0x30, 0x00}},  // cent
      {kRomFont8x8, 8, 0xAF, {0x00, 0xCC, 0x66, 0x33, 0x66, 0xCC, 0x00, 0x00}},  // >>
      {kRomFont8x8, 8, 0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {kRomFont8x8, 8, 0x00, {}},
      {kRomFont8x8, 8, ' ', {}},
      {kRomFont8x16,
       16,
       'A',
       {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00,
        0x00}},
      {kRomFont8x16,
       16,
       0xDB,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF}},
      {kRomFont8x16, 16, 0x00, {}},
      {kRomFont8x16, 16, 0xFF, {}},  // no-break space
  };
  for (const Case& c : kCases) {
    for (int row = 0; row < c.height; ++row) {
      EXPECT_EQ(c.font[c.character * c.height + row], c.rows[row])
          << "8x" << c.height << " character " << c.character << " row " << row;
    }
  }
}

}  // namespace
}  // namespace pc
