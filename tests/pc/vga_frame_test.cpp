// The frame lifecycle as observers see it: who gets rendered frames and boundaries, the
// start-address latch at retrace, panning sampled at frame start, and beam racing (a
// write mid-frame changes only the lines not yet scanned).
#include <gtest/gtest.h>

#include "pc/vga/vga.h"
#include "vga_test_support.h"

namespace pc {
namespace {

using namespace vga_test;

// 800 dots at 25.175 MHz make a line of about 31.78 us. Both figures must agree with the mode the
// fixture programs, or a write aimed inside one line lands in another.
constexpr int64_t kDotClockHz = 25'175'000;
constexpr int kDotsPerLine = 800;

class VgaFrameTest : public ::testing::Test {
 protected:
  // Map mask 0Fh sends each byte to all four planes, so one byte paints four pixels and a 320x200
  // page takes 80 * 200 = 16000 bytes. The closing run to a boundary starts the tests at the top
  // of a frame.
  VgaFrameTest() : machine_(InstantConfig()), current_(machine_) {
    vga().PowerOn();
    ProgramModeX(ModeX::k320x200);
    SetDac(1, 0x3F, 0x00, 0x00);
    SetDac(2, 0x00, 0x3F, 0x00);
    // Page 0 colour 1, page 1 (offset 16000) colour 2.
    Seq(0x02, 0x0F);
    for (uint32_t i = 0; i < 32000; ++i) VideoWrite8(static_cast<uint16_t>(i), i < 16000 ? 1 : 2);
    RunToNextFrame(machine_);
  }
  // Members are destroyed in reverse order, so collector_ dies before machine_; removing it here
  // keeps the machine from holding a pointer to a dead observer. The start-address test never adds
  // it, so removal must accept an observer that is not attached.
  ~VgaFrameTest() override { machine_.RemoveObserver(&collector_); }
  Vga& vga() { return machine_.vga(); }
  int64_t LineStart(int line) {
    return machine_.vga().frame_start_ps() + PeriodsToPs(int64_t{line} * kDotsPerLine, kDotClockHz);
  }
  void SetStart(uint16_t start) {
    Crtc(0x0C, static_cast<uint8_t>(start >> 8));
    Crtc(0x0D, static_cast<uint8_t>(start));
  }
  Machine machine_;
  ScopedCurrentMachine current_;
  FrameCollector collector_;
};

TEST_F(VgaFrameTest, HeadlessFramesRenderNothingButReachTheBoundary) {
  collector_.want = false;
  machine_.AddObserver(&collector_);
  for (int i = 0; i < 5; ++i) {
    RunToNextFrame(machine_);
    EXPECT_FALSE(vga().rendering());
  }
  EXPECT_TRUE(collector_.frames.empty());
  ASSERT_EQ(collector_.boundaries_ps.size(), 5u);
  EXPECT_EQ(collector_.boundaries_ps.back(), vga().frame_start_ps());
}

TEST_F(VgaFrameTest, ObserversThatWantAFrameGetItWhole) {
  FrameCollector headless;
  headless.want = false;
  machine_.AddObserver(&collector_);
  machine_.AddObserver(&headless);
  RunToNextFrame(machine_);  // the frame in progress was not asked for
  ASSERT_TRUE(collector_.frames.empty());
  const int64_t start_ps = vga().frame_start_ps();
  const int64_t end_ps = vga().frame_end_ps();
  const uint64_t number = vga().frame_number();
  EXPECT_TRUE(vga().rendering());
  RunToNextFrame(machine_);
  machine_.RemoveObserver(&headless);
  ASSERT_EQ(collector_.frames.size(), 1u);
  const Frame& frame = collector_.frames[0];
  EXPECT_EQ(frame.width, 320);
  EXPECT_EQ(frame.height, 400);
  EXPECT_EQ(frame.start_ps, start_ps);
  EXPECT_EQ(frame.end_ps, end_ps);
  EXPECT_EQ(frame.number, number);
  EXPECT_EQ(Pixel(frame, 0, 0), Rgb6(0x3F, 0, 0));
  EXPECT_EQ(Pixel(frame, 319, 399), Rgb6(0x3F, 0, 0));
  EXPECT_TRUE(headless.frames.empty());
  EXPECT_EQ(headless.boundaries_ps.size(), 2u);
  EXPECT_EQ(collector_.boundaries_ps.size(), 2u);
}

TEST_F(VgaFrameTest, StartAddressIsLatchedWhenRetraceBegins) {
  struct Case {
    const char* name;
    int64_t (*write_offset_ps)(int64_t retrace_start_ps);  // from frame start
    int frames_until_shown;
  };
  // r is the retrace's distance from the frame start. Two cases lie 1 ps apart while SetStart
  // makes several port writes, so port accesses must take no virtual time. The last case must
  // still fall inside the same frame: beyond its end, the new address would show after one
  // boundary, not two.
  const Case kCases[] = {
      {"early in the frame", [](int64_t) { return int64_t{5'000'000}; }, 1},
      {"just before retrace", [](int64_t r) { return r - 1; }, 1},
      {"at retrace start", [](int64_t r) { return r; }, 2},
      {"during retrace", [](int64_t r) { return r + 20'000'000; }, 2},
      {"after retrace", [](int64_t r) { return r + 900'000'000; }, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous case's 16000. Two boundaries are enough wherever the write falls, since
    // the slowest case in the table needs two.
    SetStart(0);
    RunToNextFrame(machine_);
    RunToNextFrame(machine_);
    ASSERT_EQ(vga().displayed_start_address(), 0);
    const int64_t retrace_offset_ps = vga().retrace_start_ps() - vga().frame_start_ps();
    RunToTime(machine_, vga().frame_start_ps() + c.write_offset_ps(retrace_offset_ps));
    SetStart(16000);
    for (int frame = 1; frame <= 2; ++frame) {
      RunToNextFrame(machine_);
      EXPECT_EQ(vga().displayed_start_address(), frame >= c.frames_until_shown ? 16000 : 0)
          << "frame " << frame;
    }
  }
}

TEST_F(VgaFrameTest, PageFlipShowsAfterTheRetraceItWaitsFor) {
  machine_.AddObserver(&collector_);
  RunToNextFrame(machine_);
  // The flip of a double-buffered loop: wait out a retrace, write, wait for the next.
  while (In8(0x3DA) & 0x08) {
  }
  SetStart(16000);
  // The loop can end only because polling 3DAh moves the virtual clock on. Once it ends, the new
  // address is latched, but the frame in progress still shows page 0.
  while (!(In8(0x3DA) & 0x08)) {
  }
  RunToNextFrame(machine_);  // the frame during which the flip was made
  RunToNextFrame(machine_);  // the first frame after the retrace
  ASSERT_EQ(collector_.frames.size(), 2u);
  EXPECT_EQ(Pixel(collector_.frames[0], 0, 0), Rgb6(0x3F, 0, 0));
  EXPECT_EQ(Pixel(collector_.frames[1], 0, 0), Rgb6(0, 0x3F, 0));
}

TEST_F(VgaFrameTest, PixelPanningTakesEffectAtTheNextFrame) {
  SetDac(3, 0x00, 0x00, 0x3F);
  // Map mask 01h limits the writes to plane 0, which holds every fourth pixel, so offset row * 80
  // changes pixel 0 alone and pixel 1 stays red.
  Seq(0x02, 0x01);
  for (uint16_t row = 0; row < 200; ++row) VideoWrite8(row * 80, 3);  // column 0 blue
  machine_.AddObserver(&collector_);
  RunToNextFrame(machine_);
  RunToTime(machine_, LineStart(100));
  Attr(0x13, 2);
  RunToNextFrame(machine_);
  RunToNextFrame(machine_);
  ASSERT_EQ(collector_.frames.size(), 2u);
  EXPECT_EQ(Pixel(collector_.frames[0], 0, 399), Rgb6(0, 0, 0x3F));
  EXPECT_EQ(Pixel(collector_.frames[1], 0, 0), Rgb6(0x3F, 0, 0));
  EXPECT_EQ(Pixel(collector_.frames[1], 0, 399), Rgb6(0x3F, 0, 0));
}

TEST_F(VgaFrameTest, MidFrameWritesChangeOnlyLinesNotYetScanned) {
  struct Case {
    const char* name;
    int line;
    int64_t into_line_ps;
    void (*write)();
    uint32_t after;
  };
  const Case kCases[] = {
      {"DAC inside line 200", 200, 3'000'000, [] { SetDac(1, 0, 0, 0x3F); }, Rgb6(0, 0, 0x3F)},
      {"DAC at line 100's start", 100, 0, [] { SetDac(1, 0x3F, 0x3F, 0); }, Rgb6(0x3F, 0x3F, 0)},
      {"PEL mask inside line 7", 7, 1'000'000, [] { Out8(0x3C6, 0xFE); }, 0u},
      {"memory inside line 301", 301, 2'000'000,
       [] {
         for (uint16_t i = 0; i < 16000; ++i) VideoWrite8(i, 2);
       },
       Rgb6(0, 0x3F, 0)},
  };
  machine_.AddObserver(&collector_);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A case may have changed the palette, the mask or the memory, so all three are put back. The
    // frame in which that happens can mix old and new, and it is cleared before the measured
    // frame.
    SetDac(1, 0x3F, 0, 0);
    Out8(0x3C6, 0xFF);
    for (uint16_t i = 0; i < 16000; ++i) VideoWrite8(i, 1);
    RunToNextFrame(machine_);
    collector_.frames.clear();
    RunToTime(machine_, LineStart(c.line) + c.into_line_ps);
    c.write();
    RunToNextFrame(machine_);
    ASSERT_EQ(collector_.frames.size(), 1u);
    const Frame& frame = collector_.frames[0];
    for (int y = 0; y < 400; ++y) {
      const uint32_t expected = y <= c.line ? Rgb6(0x3F, 0, 0) : c.after;
      ASSERT_EQ(Pixel(frame, 0, y), expected) << "line " << y;
      ASSERT_EQ(Pixel(frame, 319, y), expected) << "line " << y;
    }
  }
}

TEST_F(VgaFrameTest, RenderNowLeavesTheFrameInProgressAlone) {
  machine_.AddObserver(&collector_);
  RunToNextFrame(machine_);
  collector_.frames.clear();
  RunToTime(machine_, LineStart(50));
  SetDac(1, 0, 0, 0x3F);
  SetStart(16000);
  const Frame now = vga().RenderNow();
  EXPECT_EQ(Pixel(now, 0, 0), Rgb6(0, 0x3F, 0));  // current registers
  RunToNextFrame(machine_);
  ASSERT_EQ(collector_.frames.size(), 1u);
  EXPECT_EQ(Pixel(collector_.frames[0], 0, 50), Rgb6(0x3F, 0, 0));
  // Blue, not green: the palette change acts from the next line, while the new start address still
  // waits for a retrace.
  EXPECT_EQ(Pixel(collector_.frames[0], 0, 51), Rgb6(0, 0, 0x3F));
}

TEST(VgaPowerOnTest, AnObserverAttachedAtPowerOnGetsFrameZero) {
  // Power-on (and the BIOS set-up of text mode) takes no virtual time, so a host that
  // attaches straight away can have the very first frame; one that comes later cannot.
  Machine machine(InstantConfig());
  ScopedCurrentMachine current(machine);
  FrameCollector first, late;
  machine.AddObserver(&first);
  // Still inside frame 0, so late joins a frame that has already started and does not receive it.
  machine.Delay(kPsPerMs);
  machine.AddObserver(&late);
  RunToNextFrame(machine);
  ASSERT_EQ(first.frames.size(), 1u);
  EXPECT_EQ(first.frames[0].number, 0u);
  EXPECT_EQ(first.frames[0].width, 720);  // mode 3 text, as the BIOS left it
  EXPECT_TRUE(late.frames.empty());
  machine.RemoveObserver(&first);
  machine.RemoveObserver(&late);
}

}  // namespace
}  // namespace pc
