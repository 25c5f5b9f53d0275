// 256-colour and 16-colour scan-out from the registers: start address, byte pan, offset,
// double scan and maximum scan line, preset row scan, pixel panning, line compare,
// doubleword (mode 13h) and byte (Mode X) addressing, blanking.
#include <gtest/gtest.h>

#include <functional>

#include "pc/vga/vga.h"
#include "vga_test_support.h"

namespace pc {
namespace {

using namespace vga_test;

// A recognisable byte for every plane and planar address.
uint8_t Pattern(uint32_t address, int plane) {
  return static_cast<uint8_t>(address * 5 + plane * 67 + (address >> 8));
}

class VgaScanoutTest : public ::testing::Test {
 protected:
  VgaScanoutTest() : machine_(InstantConfig()), current_(machine_) {
    vga().PowerOn();
    // Colour i is (i mod 64, i / 64, 0): every index its own RGB.
    Out8(0x3C8, 0);
    for (int i = 0; i < 256; ++i) {
      Out8(0x3C9, static_cast<uint8_t>(i & 63));
      Out8(0x3C9, static_cast<uint8_t>(i >> 6));
      Out8(0x3C9, 0);
    }
  }
  Vga& vga() { return machine_.vga(); }
  void FillPlanes() {
    for (uint32_t a = 0; a < 65536; ++a) {
      for (int p = 0; p < 4; ++p) vga().SetPlaneByte(p, static_cast<uint16_t>(a), Pattern(a, p));
    }
  }
  static uint32_t Color(uint8_t index) { return Rgb6(index & 63, index >> 6, 0); }
  // Compares every pixel with the colour of the plane byte `where` names for it.
  void ExpectFrame(const Frame& frame, int width, int height,
                   const std::function<uint8_t(int x, int y)>& index_at) {
    ASSERT_EQ(frame.width, width);
    ASSERT_EQ(frame.height, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(Pixel(frame, x, y), Color(index_at(x, y))) << "pixel " << x << "," << y;
      }
    }
  }
  void SetStart(uint16_t start) {
    Crtc(0x0C, static_cast<uint8_t>(start >> 8));
    Crtc(0x0D, static_cast<uint8_t>(start));
  }
  Machine machine_;
  ScopedCurrentMachine current_;
};

// Mode X: pixel x of a row is plane x & 3 at row start + x / 4.
uint8_t ModeXIndex(uint32_t row_start, int x) {
  return Pattern((row_start + static_cast<uint32_t>(x >> 2)) & 0xFFFF, x & 3);
}

TEST_F(VgaScanoutTest, ModeXRowsFromStartAddressAndOffset) {
  FillPlanes();
  struct Case {
    const char* name;
    ModeX mode;
    int virtual_width;
    uint16_t start;
    int width, height, lines_per_row;
  };
  const Case kCases[] = {
      {"320x200 page 0", ModeX::k320x200, 320, 0, 320, 400, 2},
      {"320x200 page 3", ModeX::k320x200, 320, 48000, 320, 400, 2},
      {"320x400 wide virtual screen", ModeX::k320x400, 360, 1234, 320, 400, 1},
      {"360x400", ModeX::k360x400, 360, 0, 360, 400, 1},
      {"320x480 wrapping past 64K", ModeX::k320x480, 320, 60000, 320, 480, 1},
      {"360x240", ModeX::k360x240, 720, 77, 360, 480, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ProgramModeX(c.mode, c.virtual_width);
    SetStart(c.start);
    const uint32_t bytes_per_line = static_cast<uint32_t>(c.virtual_width / 4);
    ExpectFrame(vga().RenderNow(), c.width, c.height, [&](int x, int y) {
      return ModeXIndex(c.start + static_cast<uint32_t>(y / c.lines_per_row) * bytes_per_line, x);
    });
  }
}

TEST_F(VgaScanoutTest, PixelPanningAndBytePanShiftTheLine) {
  FillPlanes();
  ProgramModeX(ModeX::k320x400, 360);
  struct Case {
    uint8_t ar13, byte_pan;
    int shift_px;
  };
  const Case kCases[] = {
      {0, 0, 0}, {2, 0, 1}, {4, 0, 2}, {6, 0, 3}, {3, 0, 1}, {0, 1, 4}, {6, 2, 11},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "AR13=" << int(c.ar13) << " pan " << int(c.byte_pan));
    SetStart(500);
    Crtc(0x08, static_cast<uint8_t>(c.byte_pan << 5));
    Attr(0x13, c.ar13);
    ExpectFrame(vga().RenderNow(), 320, 400, [&](int x, int y) {
      return ModeXIndex(500 + static_cast<uint32_t>(y) * 90, x + c.shift_px);
    });
  }
}

TEST_F(VgaScanoutTest, ScanDoublingAndMaximumScanLine) {
  FillPlanes();
  struct Case {
    uint8_t cr09, preset;
    int (*row_of_line)(int line);
  };
  const Case kCases[] = {
      {0x40, 0, [](int line) { return line; }},
      {0x41, 0, [](int line) { return line / 2; }},
      {0x80, 0, [](int line) { return line / 2; }},  // CR09 bit 7 doubles as well
      {0x43, 0, [](int line) { return line / 4; }},
      {0x81, 0, [](int line) { return line / 4; }},
      {0x41, 1, [](int line) { return (line + 1) / 2; }},  // preset row scan 1
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "CR09=" << std::hex << int(c.cr09));
    ProgramModeX(ModeX::k320x400);
    Crtc(0x09, c.cr09);
    Crtc(0x08, c.preset);
    ExpectFrame(vga().RenderNow(), 320, 400, [&](int x, int y) {
      return ModeXIndex(static_cast<uint32_t>(c.row_of_line(y)) * 80, x);
    });
  }
}

TEST_F(VgaScanoutTest, LineCompareSplitsTheScreen) {
  FillPlanes();
  ProgramModeX(ModeX::k320x200);
  SetStart(16000);
  Attr(0x13, 2);
  // Line compare 199: CR18 = C7h, CR07 bit 4 and CR09 bit 6 clear.
  Crtc(0x07, 0x0F);
  Crtc(0x09, 0x01);
  Crtc(0x18, 199);
  for (uint8_t ar10 : {0x41, 0x61}) {
    SCOPED_TRACE(testing::Message() << "AR10=" << std::hex << int(ar10));
    Attr(0x10, ar10);
    const int lower_shift = (ar10 & 0x20) ? 0 : 1;
    ExpectFrame(vga().RenderNow(), 320, 400, [&](int x, int y) {
      if (y <= 199) return ModeXIndex(16000 + static_cast<uint32_t>(y / 2) * 80, x + 1);
      // The lower window starts at address 0 on line 200, row scan 0, doubled as before.
      return ModeXIndex(static_cast<uint32_t>((y - 200) / 2) * 80, x + lower_shift);
    });
  }
}

TEST_F(VgaScanoutTest, Mode13hChainedPixelsInCpuOrder) {
  ProgramStandardMode(kMode13h);
  for (uint32_t offset = 0; offset < 64000; ++offset) {
    VideoWrite8(static_cast<uint16_t>(offset), static_cast<uint8_t>(offset * 7 + offset / 320));
  }
  ExpectFrame(vga().RenderNow(), 320, 400, [](int x, int y) {
    const uint32_t offset = static_cast<uint32_t>(y / 2) * 320 + static_cast<uint32_t>(x);
    return static_cast<uint8_t>(offset * 7 + offset / 320);
  });
  // One start-address unit is four pixels here too.
  SetStart(1);
  EXPECT_EQ(Pixel(vga().RenderNow(), 0, 0), Color(static_cast<uint8_t>(4 * 7)));
}

TEST_F(VgaScanoutTest, AttributePaletteMapsNibblesIn256ColourMode) {
  ProgramStandardMode(kMode13h);
  VideoWrite8(0, 0x21);
  Attr(0x01, 0x05);  // nibble 1 through palette entry 1
  Attr(0x02, 0x0C);
  EXPECT_EQ(Pixel(vga().RenderNow(), 0, 0), Color(0xC5));
}

TEST_F(VgaScanoutTest, SixteenColourPlanarGraphics) {
  // Mode 12h-like: planar, 8 pixels per character clock, attribute palette lookup.
  ProgramModeX(ModeX::k320x480);
  Attr(0x10, 0x01);
  Crtc(0x13, 40);
  for (uint8_t i = 0; i < 16; ++i) Attr(i, static_cast<uint8_t>(0x30 + i));
  const uint8_t planes[4] = {0b10000001, 0b01000001, 0b00100001, 0b00010001};
  for (int p = 0; p < 4; ++p) vga().SetPlaneByte(p, 80, planes[p]);  // row 1, first byte
  const Frame frame = vga().RenderNow();
  ASSERT_EQ(frame.width, 640);
  const uint8_t expected[8] = {1, 2, 4, 8, 0, 0, 0, 15};
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(Pixel(frame, x, 1), Color(static_cast<uint8_t>(0x30 + expected[x]))) << x;
  }
  Attr(0x12, 0x03);  // colour plane enable: planes 2 and 3 ignored
  EXPECT_EQ(Pixel(vga().RenderNow(), 7, 1), Color(0x33));
  Attr(0x13, 3);
  EXPECT_EQ(Pixel(vga().RenderNow(), 4, 1), Color(0x33));
}

TEST_F(VgaScanoutTest, BlankedDisplays) {
  ProgramModeX(ModeX::k320x200);
  VideoWrite8(0, 0x01);
  SetDac(0x01, 0x3F, 0x3F, 0x3F);
  SetDac(0x07, 0x00, 0x00, 0x2A);
  Attr(0x11, 0x07);
  EXPECT_EQ(Pixel(vga().RenderNow(), 0, 0), Rgb6(0x3F, 0x3F, 0x3F));
  // Palette address source clear: the overscan colour everywhere.
  In8(0x3DA);
  Out8(0x3C0, 0x00);
  EXPECT_EQ(Pixel(vga().RenderNow(), 0, 0), Rgb6(0, 0, 0x2A));
  Out8(0x3C0, 0x00);
  Out8(0x3C0, 0x20);
  // Screen off in SR1, and the sequencer held in reset: black.
  Seq(0x01, 0x21);
  EXPECT_EQ(Pixel(vga().RenderNow(), 0, 0), 0u);
  Seq(0x01, 0x01);
  Seq(0x00, 0x01);
  EXPECT_EQ(Pixel(vga().RenderNow(), 0, 0), 0u);
  Seq(0x00, 0x03);
  EXPECT_EQ(Pixel(vga().RenderNow(), 0, 0), Rgb6(0x3F, 0x3F, 0x3F));
}

}  // namespace
}  // namespace pc
