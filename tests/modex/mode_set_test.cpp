// MxSetMode, MxSetModeDefault and MxClearPage: which sizes are accepted, the registers and
// state a mode set leaves, the page layout, and video memory cleared.
#include <array>

#include "modex/mode_table.h"
#include "modex_fixture.h"
#include "pc/access.h"
#include "pc/services.h"

namespace modex_test {
namespace {

// The tests drive mode sets from tables of expected values and then look at three places: the
// layer's state in g_mx, the card's registers, and the bytes of the four planes. Rejected calls
// are checked against a copy of the state taken beforehand, accepted ones against the table row.
// Several tests first put the layer or the memory into a non-zero condition, because zeros found
// after a mode set prove nothing unless something else stood there. Rows with accepted = false
// leave the last four fields at 0, and these are not read for them.
struct ModeCase {
  uint16_t mode, width, height, pages;
  bool accepted;
  uint16_t bytes_per_line = 0, page_size = 0, pan_limit_x = 0, pan_limit_y = 0;
};

// Width is rounded down to a multiple of 8 and divided by 4 for the bytes per line: 540 becomes
// 536, then 134. The pan limits are the rounded width and the height minus the visible size, so
// 536 - 320 = 216. Fitting into a plane is not the only condition: 1304x200 and 320x817 would need
// 65,200 and 65,360 bytes, yet are expected to be refused.
const ModeCase kModeCases[] = {
    {0, 320, 200, 4, true, 80, 16000, 0, 0},
    {1, 360, 400, 1, true, 90, 36000, 40, 0},
    {0, 320, 200, 5, false},
    {0, 320, 200, 256, false},  // only the low byte counts: 0 pages
    {0, 320, 200, 0x104, true, 80, 16000, 0, 0},
    {0, 320, 200, 0, false},
    {0, 327, 200, 1, true, 80, 16000, 0, 0},      // 327 rounds down to 320
    {0, 1302, 200, 1, true, 324, 64800, 976, 0},  // 1296: 64,800 bytes per plane
    {0, 1304, 200, 1, false},
    {0, 319, 200, 1, false},                   // rounds to 312, below the visible width
    {0, 512, 512, 1, true, 128, 0, 192, 312},  // exactly 65,536 bytes (PageSize wraps)
    {0, 520, 512, 1, false},
    {0, 320, 816, 1, true, 80, 65280, 0, 616},
    {0, 320, 817, 1, false},
    {4, 320, 200, 1, false},  // below the visible height of 240
    {8, 320, 200, 1, false},
    {3, 360, 400, 2, false},
    {2, 1302, 200, 1, true, 324, 64800, 936, 0},
    {5, 540, 480, 1, true, 134, 64320, 216, 0},  // 536 wide
    {5, 540, 818, 1, false},                     // 134 x 818 bytes do not fit one plane
    {7, 360, 480, 1, true, 90, 43200, 0, 0},
    {6, 360, 240, 3, true, 90, 21600, 0, 0},
};

class MxSetModeTest : public ModexTest {};

TEST_F(MxSetModeTest, AcceptsOrRejectsAsTheModeAndMemoryAllow) {
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.mode << " " << c.width << "x" << c.height << " pages " << c.pages);
    MxResetState();
    // Every row starts from the same accepted mode, so a rejected call has a known state to
    // preserve and the rows do not depend on their order.
    ASSERT_TRUE(MxSetMode(3, 360, 400, 1));
    // This pixel must survive a rejected call. Pixel() finds it again because BytesPerLine is then
    // unchanged as well.
    MxPutPixel(7, 9, 42);
    const MxState before = g_mx;
    const int64_t before_ps = machine_.now_ps();
    const uint8_t misc_before = vga().MiscOutput();

    EXPECT_EQ(MxSetMode(c.mode, c.width, c.height, c.pages), c.accepted);
    if (!c.accepted) {
      // Nothing touched: state, registers, memory and (on any profile) time.
      EXPECT_EQ(g_mx.BytesPerLine, before.BytesPerLine);
      EXPECT_EQ(g_mx.PageCount, before.PageCount);
      EXPECT_EQ(g_mx.PageSize, before.PageSize);
      EXPECT_EQ(g_mx.LowFont, before.LowFont);
      EXPECT_EQ(vga().MiscOutput(), misc_before);
      EXPECT_EQ(Pixel(0, 7, 9), 42);
      EXPECT_EQ(machine_.now_ps(), before_ps);
      continue;
    }
    EXPECT_EQ(g_mx.BytesPerLine, c.bytes_per_line);
    EXPECT_EQ(g_mx.PageSize, c.page_size);
    EXPECT_EQ(g_mx.PanLimitX, c.pan_limit_x);
    EXPECT_EQ(g_mx.PanLimitY, c.pan_limit_y);
    // The count is masked as in the table: 0x104 gives 4 pages, at offsets 0, 16000, 32000 and
    // 48000.
    EXPECT_EQ(g_mx.PageCount, c.pages & 0xFF);
    for (int i = 0; i < (c.pages & 0xFF); ++i) {
      EXPECT_EQ(g_mx.PageOffset[i], static_cast<uint16_t>(i * c.page_size));
    }
    // The offset register counts two bytes per line.
    EXPECT_EQ(vga().Crtc(0x13), c.bytes_per_line / 2);
    // Only accepted rows get this far, so the table is not indexed with the invalid mode 8.
    EXPECT_EQ(vga().MiscOutput(), MxModeTable[c.mode].Misc);
    EXPECT_EQ(Pixel(0, 7, 9), 0);
  }
}

TEST_F(MxSetModeTest, StateStartsAtPageZeroWithoutPanning) {
  ASSERT_TRUE(MxSetMode(0, 640, 200, 2));
  MxSetDrawPage(1);
  // Draw page, shown page, view and start address (32001) are all non-zero now, so the zeros
  // expected below must come from the second mode set.
  MxSetView(1, 5, 0);
  ASSERT_TRUE(MxSetMode(2, 360, 200, 3));
  EXPECT_EQ(g_mx.DrawPage, 0);
  EXPECT_EQ(g_mx.DrawAddress, 0);
  EXPECT_EQ(g_mx.ShownPage, 0);
  EXPECT_EQ(MxViewX(), 0);
  EXPECT_EQ(MxViewY(), 0);
  EXPECT_EQ(g_mx.ViewOffset, 0);
  EXPECT_EQ(g_mx.PageOffset[0], 0);
  EXPECT_EQ(g_mx.PageOffset[1], 18000);
  EXPECT_EQ(g_mx.PageOffset[2], 36000);
  EXPECT_EQ(g_mx.LowFont, pc::BiosGetFontPointer(3));
  EXPECT_EQ(g_mx.HighFont, pc::BiosGetFontPointer(4));
  // The comparisons above would also hold if both sides were null, so the pointers are checked
  // separately.
  ASSERT_NE(g_mx.LowFont, nullptr);
  ASSERT_NE(g_mx.HighFont, nullptr);
  // The BIOS mode set leaves the start address and panning at 0.
  EXPECT_EQ(vga().Crtc(0x0C), 0);
  EXPECT_EQ(vga().Crtc(0x0D), 0);
  EXPECT_EQ(vga().Attribute(0x13), 0);
}

// Expected CRT controller values for one mode. The order of vertical must match vertical_index in
// the test, since the two are paired by position.
struct RegisterCase {
  uint16_t mode;
  std::array<uint8_t, 6> horizontal;  // CR00-CR05
  std::array<uint8_t, 7> vertical;    // CR06, 07, 10, 11, 12, 15, 16
  uint8_t max_scan_line;              // CR09
  double refresh_hz;
};

// The values follow from the picture size. In mode 3, CR01 = 0x59 means 90 characters of 8 dots,
// which is 720 dots or 360 doubled pixels. CR12 = 0x8F with its ninth bit from CR07 gives 0x18F,
// so 400 lines. Mode 0 has the same 400 lines, but the low bits of CR09 are 1, which shows each
// row twice and leaves 200.
const RegisterCase kRegisterCases[] = {
    {0,
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80},
     {0xBF, 0x1F, 0x9C, 0x8E, 0x8F, 0x96, 0xB9},
     0x41,
     70.09},
    {3,
     {0x6B, 0x59, 0x5A, 0x8E, 0x5E, 0x8A},
     {0xBF, 0x1F, 0x9C, 0x8E, 0x8F, 0x96, 0xB9},
     0x40,
     70.4},
    {4,
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80},
     {0x0D, 0x3E, 0xEA, 0x8C, 0xDF, 0xE7, 0x06},
     0x41,
     59.8},
    {7,
     {0x6B, 0x59, 0x5A, 0x8E, 0x5E, 0x8A},
     {0x0D, 0x3E, 0xEA, 0x8C, 0xDF, 0xE7, 0x06},
     0x40,
     59.9},
};

TEST_F(MxSetModeTest, ProgramsTheUnchainedRegisterSet) {
  const uint8_t vertical_index[] = {0x06, 0x07, 0x10, 0x11, 0x12, 0x15, 0x16};
  for (const RegisterCase& c : kRegisterCases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    ASSERT_TRUE(MxSetModeDefault(c.mode));
    EXPECT_EQ(vga().Sequencer(0x04), 0x06);  // chain-4 and odd/even off
    EXPECT_EQ(vga().Sequencer(0x00), 0x03);  // out of reset
    EXPECT_EQ(vga().Sequencer(0x02), 0x0F);  // left enabled by the clear
    // CR00-CR05 only take their values if CR11's protection was lifted first.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(vga().Crtc(i), c.horizontal[i]) << "CR" << i;
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(vga().Crtc(vertical_index[i]), c.vertical[i]) << "CR" << int{vertical_index[i]};
    }
    EXPECT_EQ(vga().Crtc(0x09), c.max_scan_line);
    EXPECT_EQ(vga().Crtc(0x14), 0x00);
    EXPECT_EQ(vga().Crtc(0x17), 0xE3);
    // The frame in progress keeps the timing it started with; the next one has the mode's.
    MxWaitRetrace();
    MxWaitRetrace();
    EXPECT_NEAR(vga().Timing().refresh_hz, c.refresh_hz, 0.4);
  }
}

TEST_F(MxSetModeTest, ClearsAllOfVideoMemory) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 2));  // leaves memory beyond the last page
  for (int plane = 0; plane < 4; ++plane) {
    // The counter is 32 bits wide because a 16-bit one would wrap before reaching 65536 and the
    // loop would not end. Two pages take 32,000 bytes per plane, so the offsets above them belong
    // to no page and must be cleared too.
    for (uint32_t address = 0; address < 65536; ++address) {
      vga().SetPlaneByte(plane, static_cast<uint16_t>(address), 0x5A);
    }
  }
  ASSERT_TRUE(MxSetMode(0, 320, 200, 2));
  for (int plane = 0; plane < 4; ++plane) {
    for (uint32_t address = 0; address < 65536; ++address) {
      // ASSERT stops at the first wrong byte; EXPECT could report up to 262,144 failures.
      ASSERT_EQ(vga().PlaneByte(plane, static_cast<uint16_t>(address)), 0)
          << "plane " << plane << " offset " << address;
    }
  }
}

TEST_F(MxSetModeTest, DefaultUsesVisibleSizeAndAllPages) {
  struct DefaultCase {
    uint16_t mode, width, height, pages;
  };
  // The page counts are as many as fit in 65,536 bytes per plane: 16,000 goes in 4 times, 36,000
  // once and 21,600 three times.
  const DefaultCase kCases[] = {{0, 320, 200, 4}, {3, 360, 400, 1}, {6, 360, 240, 3}};
  for (const DefaultCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    ASSERT_TRUE(MxSetModeDefault(c.mode));
    // This has to be a copy, because the explicit mode set that follows overwrites g_mx.
    const MxState by_default = g_mx;
    ASSERT_TRUE(MxSetMode(c.mode, c.width, c.height, c.pages));
    EXPECT_EQ(by_default.BytesPerLine, g_mx.BytesPerLine);
    EXPECT_EQ(by_default.PageSize, g_mx.PageSize);
    EXPECT_EQ(by_default.PageCount, g_mx.PageCount);
    EXPECT_EQ(by_default.PageOffset, g_mx.PageOffset);
    EXPECT_EQ(by_default.PanLimitX, g_mx.PanLimitX);
    EXPECT_EQ(by_default.PanLimitY, g_mx.PanLimitY);
  }
  EXPECT_FALSE(MxSetModeDefault(8));
}

TEST_F(MxSetModeTest, ClearPageFillsOnlyTheDrawPage) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
  VideoImage expected = Snapshot();
  MxSetDrawPage(2);
  MxClearPage(0xA7);
  for (uint16_t y = 0; y < 200; ++y) {
    for (uint16_t x = 0; x < 320; ++x) expected.Pixel(2, x, y) = 0xA7;
  }
  // All four planes are compared, so a fill that runs into page 1 or 3, or into the 1,536 bytes
  // behind page 3, is found.
  ExpectVideo(expected);
}

// A page of 128 * 512 = 65,536 bytes makes the 16-bit PageSize wrap to 0, so a fill that took its
// length from that field unchanged would write nothing. The first and last offset of each plane
// show that the fill reaches both ends.
TEST_F(MxSetModeTest, ClearPageOfOneFullPlanePage) {
  ASSERT_TRUE(MxSetMode(0, 512, 512, 1));
  MxClearPage(3);
  for (int plane = 0; plane < 4; ++plane) {
    EXPECT_EQ(vga().PlaneByte(plane, 0), 3);
    EXPECT_EQ(vga().PlaneByte(plane, 0xFFFF), 3);
  }
}

}  // namespace
}  // namespace modex_test
