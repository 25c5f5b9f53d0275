// Draw page, shown page, panning and the retrace waits: what is programmed, what is
// ignored, and when each call returns relative to the vertical retrace.
#include "modex_fixture.h"
#include "pc/access.h"

namespace modex_test {
namespace {

class PageShowCounter : public pc::MachineObserver {
 public:
  void OnDemoEvent(const pc::DemoEvent& event) override {
    if (event.kind == pc::DemoEventKind::kPageShown) ++shows;
  }
  int shows = 0;
};

class PagesTest : public ModexTest {
 protected:
  PagesTest() { machine_.AddObserver(&counter_); }
  ~PagesTest() override { machine_.RemoveObserver(&counter_); }

  // Reads bit 3 of input status 1 without starting an idle skip: a different port is read
  // first, so this status read is never the second of a pair.
  bool InRetrace() {
    pc::In8(0x3CC);
    return (pc::In8(0x3DA) & 0x08) != 0;
  }
  uint16_t StartAddress() {
    return static_cast<uint16_t>(vga().Crtc(0x0C) << 8 | vga().Crtc(0x0D));
  }
  int64_t LinesPs(int64_t lines) {
    const pc::VgaTiming timing = vga().Timing();
    return lines * timing.dots_per_line * 1'000'000'000'000 / timing.dot_clock_hz;
  }
  int64_t FramePs() { return LinesPs(vga().Timing().lines_per_frame); }
  // A retrace is in progress and began just now: the whole retrace is still ahead.
  void ExpectAtRetraceStart() {
    const pc::VgaTiming timing = vga().Timing();
    const int64_t now_ps = machine_.now_ps();
    EXPECT_TRUE(InRetrace());
    EXPECT_NEAR(static_cast<double>(vga().NextInputStatusChange(now_ps) - now_ps),
                static_cast<double>(LinesPs(timing.retrace_end_line - timing.retrace_start_line)),
                static_cast<double>(LinesPs(1)));
  }

  PageShowCounter counter_;
};

TEST_F(PagesTest, DrawPageMovesDrawAddressAndIgnoresInvalidPages) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
  MxSetDrawPage(3);
  EXPECT_EQ(MxGetDrawPage(), 3);
  EXPECT_EQ(g_mx.DrawAddress, 48000);
  MxSetDrawPage(4);
  EXPECT_EQ(MxGetDrawPage(), 3);
  EXPECT_EQ(g_mx.DrawAddress, 48000);
  MxPutPixel(0, 0, 9);
  EXPECT_EQ(vga().PlaneByte(0, 48000), 9);
}

TEST_F(PagesTest, ShowPageProgramsTheStartAndReturnsWhenARetraceBegins) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
  MxShowPage(2);
  EXPECT_EQ(MxGetShownPage(), 2);
  EXPECT_EQ(StartAddress(), 32000);
  ExpectAtRetraceStart();
  EXPECT_EQ(counter_.shows, 1);

  // Called at the very start of a retrace, it waits for the next one: a whole frame.
  const int64_t first_ps = machine_.now_ps();
  MxShowPage(1);
  const int64_t second_ps = machine_.now_ps();
  EXPECT_EQ(StartAddress(), 16000);
  ExpectAtRetraceStart();
  EXPECT_NEAR(static_cast<double>(second_ps - first_ps), static_cast<double>(FramePs()), 1e6);
  EXPECT_EQ(counter_.shows, 2);
}

TEST_F(PagesTest, ShowPageIgnoresAnInvalidPageWithoutWaiting) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
  MxShowPage(1);
  const int64_t before_ps = machine_.now_ps();
  MxShowPage(4);
  MxShowPage(0xFFFF);
  EXPECT_EQ(machine_.now_ps(), before_ps);
  EXPECT_EQ(MxGetShownPage(), 1);
  EXPECT_EQ(StartAddress(), 16000);
  EXPECT_EQ(counter_.shows, 1);
}

TEST_F(PagesTest, ShowPageKeepsTheViewOffsetAndPanning) {
  ASSERT_TRUE(MxSetMode(0, 640, 200, 2));  // PageOffset[1] = 32,000, PanLimitX 320
  MxSetView(0, 5, 0);
  MxShowPage(1);
  EXPECT_EQ(StartAddress(), 32001);
  EXPECT_EQ(vga().Attribute(0x13), 2);
  EXPECT_EQ(MxViewX(), 5);
}

struct ViewCase {
  uint16_t mode, width, height, pages;
  uint16_t page, x, y;
  bool accepted;
  uint16_t start = 0;
  uint8_t panning = 0;
};

const ViewCase kViewCases[] = {
    {0, 320, 200, 4, 1, 0, 0, true, 16000, 0},
    {0, 320, 200, 4, 1, 1, 0, false},
    {0, 320, 200, 4, 1, 0, 1, false},
    {0, 320, 200, 4, 4, 0, 0, false},
    {1, 360, 400, 1, 0, 1, 0, true, 0, 2},
    {1, 360, 400, 1, 0, 3, 0, true, 0, 6},
    {1, 360, 400, 1, 0, 40, 0, true, 10, 0},
    {1, 360, 400, 1, 0, 41, 0, false},
    {1, 360, 400, 1, 0, 0, 1, false},
    {0, 640, 200, 2, 1, 5, 0, true, 32001, 2},
    {0, 320, 400, 2, 1, 0, 200, true, 32000 + 16000, 0},
    {0, 320, 400, 2, 1, 0, 201, false},
};

TEST_F(PagesTest, SetViewProgramsStartAndPanningOrIgnoresTheCall) {
  for (const ViewCase& c : kViewCases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.width << "x" << c.height
                                    << " view " << c.page << " (" << c.x << ", " << c.y << ")");
    MxResetState();
    ASSERT_TRUE(MxSetMode(c.mode, c.width, c.height, c.pages));
    counter_.shows = 0;
    const int64_t before_ps = machine_.now_ps();
    MxSetView(c.page, c.x, c.y);
    if (!c.accepted) {
      EXPECT_EQ(machine_.now_ps(), before_ps);
      EXPECT_EQ(MxGetShownPage(), 0);
      EXPECT_EQ(MxViewX(), 0);
      EXPECT_EQ(MxViewY(), 0);
      EXPECT_EQ(StartAddress(), 0);
      EXPECT_EQ(vga().Attribute(0x13), 0);
      EXPECT_EQ(counter_.shows, 0);
      continue;
    }
    EXPECT_EQ(MxGetShownPage(), c.page);
    EXPECT_EQ(MxViewX(), c.x);
    EXPECT_EQ(MxViewY(), c.y);
    EXPECT_EQ(StartAddress(), c.start);
    EXPECT_EQ(vga().Attribute(0x13), c.panning);
    ExpectAtRetraceStart();
    EXPECT_GT(machine_.now_ps(), before_ps);
    EXPECT_EQ(counter_.shows, 1);
  }
}

// On the screen: panning by X moves the picture X pixels to the left, whole byte columns
// through the start address and the rest through the pixel panning.
TEST_F(PagesTest, SetViewMovesThePictureLeft) {
  ASSERT_TRUE(MxSetMode(1, 360, 400, 1));
  for (uint16_t x = 0; x < 360; ++x) {
    MxSetColor(static_cast<uint8_t>(x % 250 + 1), static_cast<uint8_t>(x % 64),
               static_cast<uint8_t>(x / 64), 7);
    MxPutPixel(x, 5, static_cast<uint8_t>(x % 250 + 1));
  }
  MxWaitRetrace();
  MxWaitRetrace();  // the frame now being scanned has the mode's timing
  const pc::Frame unpanned = vga().RenderNow();
  for (const uint16_t pan : {uint16_t{1}, uint16_t{6}, uint16_t{40}}) {
    SCOPED_TRACE(testing::Message() << "pan " << pan);
    MxSetView(0, pan, 0);
    MxWaitRetrace();
    const pc::Frame panned = vga().RenderNow();
    ASSERT_EQ(panned.width, 320);
    ASSERT_EQ(panned.width, unpanned.width);
    const int row = 5 * panned.height / 400;
    for (int x = 0; x + pan < 320; ++x) {
      ASSERT_EQ(panned.pixels[row * panned.width + x],
                unpanned.pixels[row * panned.width + x + pan])
          << "screen x " << x;
    }
  }
}

TEST_F(PagesTest, ViewIsResetByTheNextModeSet) {
  ASSERT_TRUE(MxSetMode(1, 360, 400, 1));
  MxSetView(0, 3, 0);
  EXPECT_EQ(MxViewX(), 3);
  ASSERT_TRUE(MxSetMode(1, 360, 400, 1));
  EXPECT_EQ(MxViewX(), 0);
  EXPECT_EQ(MxViewY(), 0);
}

TEST_F(PagesTest, WaitRetraceReturnsOnlyAtTheStartOfANewRetrace) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
  MxWaitRetrace();
  ExpectAtRetraceStart();
  const int64_t first_ps = machine_.now_ps();
  MxWaitRetrace();  // called inside the retrace just begun
  ExpectAtRetraceStart();
  EXPECT_NEAR(static_cast<double>(machine_.now_ps() - first_ps), static_cast<double>(FramePs()),
              1e6);
}

TEST_F(PagesTest, FlipsArePacedByTheDisplay) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
  MxShowPage(0);
  const int64_t start_ps = machine_.now_ps();
  for (int i = 1; i <= 10; ++i) MxShowPage(static_cast<uint16_t>(i % 2));
  EXPECT_GE(machine_.now_ps() - start_ps, 10 * FramePs() - 1'000'000);
  EXPECT_EQ(counter_.shows, 11);
}

}  // namespace
}  // namespace modex_test
