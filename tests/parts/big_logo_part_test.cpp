// BigLogoPart: the repeat profile, the full run with the last shown frame left on the
// screen and in page 2, the logo colours, the key rule and the frame pace on a 486.
#include "parts/big_logo_part.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/picture_store.h"
#include "host/png_writer.h"
#include "part_fixture.h"
#include "toolkit/tables.h"

namespace {

using parts_testing::PartMachine;
using pc::DemoEventKind;

constexpr int64_t kMs = 1'000'000'000;

uint8_t PagePixel(PartMachine& m, uint16_t page, uint16_t x, uint16_t y) {
  return m.machine().vga().PlaneByte(
      x & 3, static_cast<uint16_t>(g_mx.PageOffset[page] + y * g_mx.BytesPerLine + x / 4));
}

// The profile written out as ranges of entries.
int ExpectedHeight(int p) {
  if (p <= 2 || p >= 43) return 0;
  if (p <= 6 || p >= 39) return 2;
  if (p <= 12 || p >= 33) return 4;
  return 6;
}

TEST(BigLogoPart, RowHeightsAreTheEvenSineProfile) {
  int sum = 0;
  for (int p = 1; p <= kLogoRows; ++p) {
    EXPECT_EQ(LogoRowHeight(p), ExpectedHeight(p)) << p;
    sum += LogoRowHeight(p);
  }
  EXPECT_EQ(sum, 184);
  // Odd quotients (1, 3, 5) plus 0.5 round up to even, even ones round down.
  struct Case {
    int p;
    int32_t quotient;
  };
  const Case kCases[] = {{2, 0}, {3, 1}, {7, 3}, {13, 5}, {23, 6}, {38, 3}, {42, 1}, {43, 0}};
  for (const Case& c : kCases) {
    EXPECT_EQ(TrigTable[4 * c.p].Sin / 150'000, c.quotient) << c.p;
  }
  struct PhaseCase {
    int32_t phase, next;
  };
  const PhaseCase kPhases[] = {{0, 1}, {1, 2}, {43, 44}, {44, 1}};
  for (const PhaseCase& c : kPhases) EXPECT_EQ(NextLogoPhase(c.phase), c.next) << c.phase;
}

// The picture row that lands on row y of a frame with the given phase; 0 for black rows.
std::vector<int> FrameSourceRows(int phase) {
  std::vector<int> rows(200, 0);
  int y = 0;
  for (int r = 1; r <= kLogoRows; ++r) {
    const int entry = r + phase > 45 ? r + phase - 45 : r + phase;
    for (int k = 0; k < ExpectedHeight(entry); ++k) rows[++y] = r + 2;
  }
  return rows;
}

// Every pixel of the page equals the frame built from the logo at that phase.
void ExpectFrame(PartMachine& m, const driver::PictureRecord& logo, uint16_t page, int phase) {
  const std::vector<int> rows = FrameSourceRows(phase);
  for (uint16_t y = 0; y < 200; ++y) {
    for (uint16_t x = 0; x < 320; ++x) {
      const uint8_t want = rows[y] == 0 ? 0 : logo.Pixel(x, rows[y]);
      ASSERT_EQ(PagePixel(m, page, x, y), want) << page << ":" << x << "," << y;
    }
  }
}

TEST(BigLogoPart, RunsAllFramesAndLeavesTheLastShownOne) {
  PartMachine m;
  // The China girl part's leftovers on page 2 dissolve away first.
  MxSetDrawPage(2);
  MxClearPage(9);
  m.Run(BigLogoPart);
  // Two dissolves of two shows each, then 155 frames.
  EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 4 + 155);
  EXPECT_EQ(m.log().Count(DemoEventKind::kTransitionStart), 2);
  EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(m.log().Count(DemoEventKind::kModuleStart), 0);
  EXPECT_EQ(g_mx.ShownPage, 0);
  EXPECT_EQ(g_mx.DrawPage, 1);

  const auto logo = driver::ReadRecordFile(QUIRN_BINARY, 16);
  ASSERT_TRUE(logo.has_value());
  // Frame 154 (phase 22) is on screen and in page 2; frame 155 (phase 23) was never shown.
  ExpectFrame(m, *logo, 0, 22);
  ExpectFrame(m, *logo, 2, 22);
  ExpectFrame(m, *logo, 1, 23);
  for (int i = 0; i <= 139; ++i) {
    const pc::DacColor dac = m.machine().vga().Dac(i);
    ASSERT_EQ(dac.r, logo->palette[3 * i]) << i;
    ASSERT_EQ(dac.g, logo->palette[3 * i + 1]) << i;
    ASSERT_EQ(dac.b, logo->palette[3 * i + 2]) << i;
  }
}

std::vector<int64_t> ShowTimes(PartMachine& m) {
  std::vector<int64_t> times;
  for (const auto& event : m.log().events) {
    if (event.kind == DemoEventKind::kPageShown) times.push_back(event.time_ps);
  }
  return times;
}

TEST(BigLogoPart, KeyEndsThePartAtTheEndOfItsFrame) {
  PartMachine probe;
  probe.machine().ScheduleKey(probe.now_ps() + 3000 * kMs, 'x', 0x2D);
  probe.Run(BigLogoPart);
  const std::vector<int64_t> shows = ShowTimes(probe);
  ASSERT_GT(shows.size(), 20u);
  struct Case {
    uint8_t ascii;
    bool second_code_left;
  };
  const Case kCases[] = {{'x', false}, {0, true}};
  for (const Case& c : kCases) {
    PartMachine m;
    // Between the shows of frames 9 and 10: frame 10 is drawn, polls and ends the part.
    m.machine().ScheduleKey((shows[12] + shows[13]) / 2, c.ascii, 0x2D);
    m.Run(BigLogoPart);
    EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 4 + 10);
    EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 1);
    EXPECT_EQ(pc::KeyPressed(), c.second_code_left);
    DrainKeys();
    EXPECT_FALSE(pc::KeyPressed());
    // Frame 9 (phase 9, on page 0) is shown and copied to page 2.
    const auto logo = driver::ReadRecordFile(QUIRN_BINARY, 16);
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(g_mx.ShownPage, 1);
    ExpectFrame(m, *logo, 1, 9);
    ExpectFrame(m, *logo, 2, 9);
  }
}

TEST(BigLogoPart, EveryFrameMakesTheNextRetraceOnA486) {
  PartMachine m({pc::CostProfileId::k486, false});
  m.Run(BigLogoPart);
  const std::vector<int64_t> shows = ShowTimes(m);
  ASSERT_EQ(shows.size(), 159u);
  // A frame that overran its retrace period (about 14.3 ms) would wait for the next one.
  for (size_t k = 5; k < shows.size(); ++k) {
    ASSERT_LT(shows[k] - shows[k - 1], 15 * kMs) << k;
  }
}

class Snapshots : public pc::MachineObserver {
 public:
  Snapshots(std::vector<int64_t> times, std::string stem)
      : times_(std::move(times)), stem_(std::move(stem)) {}
  bool WantsFrame(int64_t, int64_t end_ps) override {
    return next_ < times_.size() && end_ps >= times_[next_];
  }
  void OnFrame(const pc::Frame& frame) override {
    std::string error;
    EXPECT_TRUE(host::WritePng(stem_ + std::to_string(next_) + ".png", frame, error)) << error;
    while (next_ < times_.size() && frame.end_ps >= times_[next_]) ++next_;
  }

 private:
  std::vector<int64_t> times_;
  size_t next_ = 0;
  std::string stem_;
};

TEST(BigLogoPart, DISABLED_RendersFrames) {
  PartMachine m({pc::CostProfileId::k486, false});
  std::filesystem::create_directories("/tmp/parts4");
  const int64_t t = m.now_ps();
  std::vector<int64_t> times;
  for (int64_t ms : {150, 700, 800, 1200, 1500, 1800, 2100, 2600, 3000}) {
    times.push_back(t + ms * kMs);
  }
  Snapshots snapshots(times, "/tmp/parts4/big_logo_");
  m.machine().AddObserver(&snapshots);
  m.Run(BigLogoPart);
  m.machine().RemoveObserver(&snapshots);
  const std::vector<int64_t> shows = ShowTimes(m);
  ASSERT_GE(shows.size(), 5u);
  int late = 0;  // loop frames that missed the retrace after their show
  for (size_t k = 5; k < shows.size(); ++k) late += shows[k] - shows[k - 1] > 15 * kMs;
  std::printf("%s: %d of %zu frame periods were longer than one retrace\n", "big logo", late,
              shows.size() - 5);
  std::printf("big logo: %.3f s virtual, %zu shows, first frame at %.3f s\n",
              (m.now_ps() - t) / 1e12, shows.size(), (shows[4] - t) / 1e12);
}

}  // namespace
