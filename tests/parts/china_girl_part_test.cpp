// ChinaGirlPart: the credit table, the full run with its end state (the
// picture on both frame pages, the credit colours, the empty panel) and the key rule.
#include "parts/china_girl_part.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "driver/picture_store.h"
#include "host/png_writer.h"
#include "part_fixture.h"
#include "toolkit/fonts.h"

namespace {

using parts_testing::PartMachine;
using pc::DemoEventKind;

constexpr int64_t kMs = 1'000'000'000;

uint8_t PagePixel(PartMachine& m, uint16_t page, uint16_t x, uint16_t y) {
  return m.machine().vga().PlaneByte(
      x & 3, static_cast<uint16_t>(g_mx.PageOffset[page] + y * g_mx.BytesPerLine + x / 4));
}

TEST(ChinaGirlPart, CreditLinesHoldEighteenShownCharactersBlankWhereDue) {
  std::set<int> blank = {4, 45, 64, 76, 89, 93};
  for (int n = 97; n <= 112; ++n) blank.insert(n);
  const std::string_view kMarks = "\"&)-./:_`~ ";
  for (int n = 1; n <= kCreditLineCount; ++n) {
    const std::string_view line = CreditLines[n - 1];
    ASSERT_EQ(line.size(), 18u) << n;
    const bool is_blank = line.find_first_not_of(' ') == std::string_view::npos;
    EXPECT_EQ(is_blank, blank.count(n) == 1) << n;
    for (char ch : line) {
      const bool letter_or_digit =
          (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
      EXPECT_TRUE(letter_or_digit || kMarks.find(ch) != std::string_view::npos) << n;
    }
  }
}

TEST(ChinaGirlPart, RunsTheMosaicAndAllCreditFrames) {
  PartMachine m;
  // Leftovers of earlier parts on page 2 must not reach the panel.
  MxSetDrawPage(2);
  MxClearPage(7);
  MxSetDrawPage(0);
  m.Run(ChinaGirlPart);
  // One show before the mosaic, then 113 x 12 frames.
  EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 1 + 1356);
  EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(m.log().Count(DemoEventKind::kModuleStart), 0);
  // Frame 1,356 showed page 1 and was drawn on page 0.
  EXPECT_EQ(g_mx.ShownPage, 1);
  EXPECT_EQ(g_mx.DrawPage, 0);

  const auto record = driver::ReadRecordFile(QUIRN_BINARY, 12);
  ASSERT_TRUE(record.has_value());
  for (int i = 0; i < 768; ++i) ASSERT_EQ(ShadowPalette[i], record->palette[i]) << i;
  for (int i = 0; i < 256; ++i) {
    const pc::DacColor dac = m.machine().vga().Dac(i);
    uint8_t r = record->palette[3 * i];
    uint8_t g = record->palette[3 * i + 1];
    uint8_t b = record->palette[3 * i + 2];
    if (i >= kCreditColorFirst && i < kCreditColorFirst + kCreditColorCount) {
      r = kCreditColors[i - kCreditColorFirst][0];
      g = kCreditColors[i - kCreditColorFirst][1];
      b = kCreditColors[i - kCreditColorFirst][2];
    }
    ASSERT_EQ(dac.r, r) << i;
    ASSERT_EQ(dac.g, g) << i;
    ASSERT_EQ(dac.b, b) << i;
  }
  // The picture left of the panel on both frame pages and on page 3; the last text line
  // has scrolled out of the panel, which is black on every page it is copied to, and
  // page 2 is black for the next part's opening transition.
  for (uint16_t page : {0, 1, 3}) {
    for (uint16_t y = 0; y < 200; ++y) {
      for (uint16_t x = 0; x < 171; ++x) {
        const uint8_t v = record->Pixel(x, y);
        if (v != 255) {
          ASSERT_EQ(PagePixel(m, page, x, y), v) << page << ":" << x << "," << y;
        }
      }
    }
  }
  for (uint16_t page : {0, 1, 2}) {
    for (uint16_t y = 0; y < 200; ++y) {
      for (uint16_t x = page == 2 ? 0 : 171; x < 320; ++x) {
        ASSERT_EQ(PagePixel(m, page, x, y), 0) << page << ":" << x << "," << y;
      }
    }
  }
}

// Non-zero pixels of rows y1..y2 of the panel on a page.
int PanelInk(PartMachine& m, uint16_t page, uint16_t y1, uint16_t y2) {
  int ink = 0;
  for (uint16_t y = y1; y <= y2; ++y) {
    for (uint16_t x = 171; x < 320; ++x) ink += PagePixel(m, page, x, y) != 0;
  }
  return ink;
}

// The times the frames' shows returned, from a run cut short by a key at cut_ps.
std::vector<int64_t> FrameShowTimes(int64_t cut_ps) {
  PartMachine m;
  m.machine().ScheduleKey(m.now_ps() + cut_ps, 'x', 0x2D);
  m.Run(ChinaGirlPart);
  std::vector<int64_t> times;
  for (const auto& event : m.log().events) {
    if (event.kind == DemoEventKind::kPageShown) times.push_back(event.time_ps);
  }
  return times;
}

TEST(ChinaGirlPart, KeyEndsThePartAtTheEndOfItsFrame) {
  const std::vector<int64_t> shows = FrameShowTimes(1000 * kMs);
  ASSERT_GT(shows.size(), 20u);
  struct Case {
    uint8_t ascii;
    bool second_code_left;
  };
  const Case kCases[] = {{'x', false}, {0, true}};
  for (const Case& c : kCases) {
    PartMachine m;
    // Shows[12] is frame 12's; the key comes while it is drawn, before its poll.
    m.machine().ScheduleKey(shows[12] + 1 * kMs, c.ascii, 0x2D);
    m.Run(ChinaGirlPart);
    EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 13);
    EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 1);
    EXPECT_EQ(pc::KeyPressed(), c.second_code_left);
    DrainKeys();
    EXPECT_FALSE(pc::KeyPressed());
    // Frame 12 wrote line 1 into rows 181..186 of page 2 and moved it up a row; on the
    // drawing page (0) only its top two rows clear the band.
    EXPECT_EQ(g_mx.DrawPage, 0);
    EXPECT_GT(PanelInk(m, 2, 180, 181), 0);
    EXPECT_GT(PanelInk(m, 2, 182, 185), 0);
    EXPECT_EQ(PanelInk(m, 2, 0, 179), 0);
    EXPECT_EQ(PanelInk(m, 0, 180, 181), PanelInk(m, 2, 180, 181));
    EXPECT_EQ(PanelInk(m, 0, 182, 191), 0);
    // The shown page, frame 11's, has no text yet.
    EXPECT_EQ(PanelInk(m, 1, 0, 199), 0);
  }
}

TEST(ChinaGirlPart, EveryFrameMakesTheNextRetraceOnA486) {
  PartMachine m({pc::CostProfileId::k486, false});
  m.Run(ChinaGirlPart);
  std::vector<int64_t> shows;
  for (const auto& event : m.log().events) {
    if (event.kind == DemoEventKind::kPageShown) shows.push_back(event.time_ps);
  }
  ASSERT_EQ(shows.size(), 1357u);
  // A frame that overran its retrace period (about 14.3 ms) would wait for the next one.
  for (size_t k = 1 + 1; k < shows.size(); ++k) {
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

TEST(ChinaGirlPart, DISABLED_RendersFrames) {
  PartMachine m({pc::CostProfileId::k486, false});
  std::filesystem::create_directories("/tmp/parts3");
  const int64_t t = m.now_ps();
  std::vector<int64_t> times;
  // The mosaic passes run unpaced between about 0.12 s and 0.36 s, then the credits.
  for (int64_t ms : {120, 135, 150, 165, 180, 200, 230, 260, 300, 340, 1500, 4000, 9000, 16000}) {
    times.push_back(t + ms * kMs);
  }
  Snapshots snapshots(times, "/tmp/parts3/china_");
  m.machine().AddObserver(&snapshots);
  m.Run(ChinaGirlPart);
  m.machine().RemoveObserver(&snapshots);
  std::vector<int64_t> shows;
  for (const auto& event : m.log().events) {
    if (event.kind == DemoEventKind::kPageShown) shows.push_back(event.time_ps - t);
  }
  ASSERT_GE(shows.size(), 2u);
  std::printf("china girl: %.3f s virtual, %zu shows, mosaic from %.3f s to %.3f s\n",
              (m.now_ps() - t) / 1e12, shows.size(), shows[0] / 1e12, shows[1] / 1e12);
}

}  // namespace
