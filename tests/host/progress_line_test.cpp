// The progress line's estimate of the show's length from the part table, its layout, and
// a terminal that goes away under it.
#include "host/session/progress_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "pc/time.h"

namespace host {
namespace {

constexpr int64_t kS = pc::kPsPerSecond;

TEST(ShowEstimate, UnfinishedPartsLastAsLongAsTheFinishedOnesOnAverage) {
  ShowEstimate estimate(4, std::nullopt);
  // Before any part has ended: the first guess for each of the four.
  EXPECT_EQ(estimate.ExpectedEndPs(0), 4 * ShowEstimate::kFirstGuessPartPs);
  estimate.PartStarted(1, 0);
  estimate.PartEnded(1, 10 * kS);
  estimate.PartStarted(2, 10 * kS);
  estimate.PartEnded(2, 30 * kS);
  estimate.PartStarted(3, 30 * kS);
  // Two parts took 30 s: 15 s each for parts 3 and 4.
  EXPECT_EQ(estimate.ExpectedEndPs(31 * kS), 60 * kS);
  EXPECT_NEAR(estimate.Percent(30 * kS), 50.0, 1e-9);
  // A part that runs longer than the average pushes the end out with it.
  EXPECT_EQ(estimate.ExpectedEndPs(50 * kS), 30 * kS + 20 * kS + 15 * kS);
  // Past the last part (the closing screen): the end is now, the percentage short of 100.
  estimate.PartEnded(3, 50 * kS);
  estimate.PartStarted(4, 50 * kS);
  estimate.PartEnded(4, 60 * kS);
  EXPECT_EQ(estimate.ExpectedEndPs(61 * kS), 61 * kS);
  EXPECT_LT(estimate.Percent(61 * kS), 100.0);
  EXPECT_FALSE(estimate.exact());
}

TEST(ShowEstimate, WithAnEndTimeTheLengthIsKnown) {
  ShowEstimate estimate(14, 20 * kS);
  EXPECT_TRUE(estimate.exact());
  EXPECT_EQ(estimate.ExpectedEndPs(5 * kS), 20 * kS);
  EXPECT_NEAR(estimate.Percent(5 * kS), 25.0, 1e-9);
}

TEST(ProgressLine, Layout) {
  struct Case {
    const char* name;
    ProgressView view;
    size_t width;
    const char* text;
  };
  ProgressView part;
  part.part_order = 5;
  part.part_count = 14;
  part.part_name = "WormPart";
  part.virtual_ps = 62 * kS + kS / 2;
  part.expected_end_ps = 240 * kS;
  part.percent = 26.04;
  part.speed = 12.46;
  part.left_s = 14.3;
  ProgressView seeking = part;
  seeking.seeking = true;
  seeking.seek_part = 9;
  seeking.left_s.reset();
  ProgressView exact = part;
  exact.exact = true;
  exact.speed = 0;
  exact.left_s.reset();
  const Case kCases[] = {
      {"in a part", part, 100,
       "[5/14] WormPart  1:02.5 of ~4:00.0 (~26%)  12.5x real time  0:14 left"},
      {"seeking", seeking, 100,
       "seeking to part 9  [5/14] WormPart  1:02.5 of ~4:00.0 (~26%)  12.5x real time"},
      {"known end, speed not yet known", exact, 100, "[5/14] WormPart  1:02.5 of 4:00.0 (26%)"},
      {"narrow terminal", part, 20, "[5/14] WormPart  1:"},
  };
  for (const Case& c : kCases) EXPECT_EQ(FormatProgress(c.view, c.width), c.text) << c.name;
  EXPECT_EQ(FormatClock(0), "0:00.0");
  EXPECT_EQ(FormatClock(3599 * kS + 9 * kS / 10), "59:59.9");
}

// A stream whose writes are counted and fail from the failing_from-th on (0: never), as a
// terminal's do once it has hung up.
struct CountingTerminal {
  int writes = 0;
  int failing_from = 0;
  std::string text;

  static ssize_t Write(void* cookie, const char* data, size_t size) {
    auto* terminal = static_cast<CountingTerminal*>(cookie);
    ++terminal->writes;
    if (terminal->failing_from > 0 && terminal->writes >= terminal->failing_from) {
      errno = EIO;
      return -1;
    }
    terminal->text.append(data, size);
    return static_cast<ssize_t>(size);
  }
  std::FILE* Open() {
    const cookie_io_functions_t functions{nullptr, &CountingTerminal::Write, nullptr, nullptr};
    std::FILE* file = fopencookie(this, "w", functions);
    setvbuf(file, nullptr, _IONBF, 0);  // as stderr
    return file;
  }
};

TEST(ProgressLine, StopsWritingAfterTheTerminalFails) {
  struct Case {
    const char* name;
    int failing_from;     // the write call that fails first; 0: none does
    int failed_at_frame;  // the redraw that saw it; 0: none
  };
  const Case kCases[] = {
      {"a terminal that stays", 0, 0},
      {"gone from the start", 1, 1},
      {"gone after two lines", 3, 3},
  };
  for (const Case& c : kCases) {
    CountingTerminal terminal;
    terminal.failing_from = c.failing_from;
    std::FILE* out = terminal.Open();
    ASSERT_NE(out, nullptr);
    // Redrawn at every frame boundary.
    ProgressLine line(out, nullptr, 10 * kS, ProgressLine::Clock::duration::zero());
    int failed_at_frame = 0;
    int writes_then = 0;
    for (int frame = 1; frame <= 5; ++frame) {
      line.OnFrameBoundary(frame * kS);
      if (line.failed() && failed_at_frame == 0) {
        failed_at_frame = frame;
        writes_then = terminal.writes;
      }
    }
    line.Finish();
    EXPECT_EQ(failed_at_frame, c.failed_at_frame) << c.name;
    if (c.failed_at_frame > 0) {
      // Neither the later redraws nor the clearing line tried the terminal again.
      EXPECT_EQ(terminal.writes, writes_then) << c.name;
    } else {
      EXPECT_EQ(terminal.writes, 6) << c.name;  // five lines and the clearing one
      EXPECT_NE(terminal.text.find("0:05.0 of 0:10.0 (50%)"), std::string::npos) << c.name;
    }
    std::fclose(out);
  }
}

TEST(ProgressLine, DrawsOverItselfAndClearsAtTheEnd) {
  CountingTerminal terminal;
  std::FILE* out = terminal.Open();
  ASSERT_NE(out, nullptr);
  ProgressLine line(out, nullptr, 10 * kS, ProgressLine::Clock::duration::zero());
  line.OnFrameBoundary(5 * kS);
  line.Finish();
  std::fclose(out);
  EXPECT_EQ(terminal.text.rfind("\r", 0), 0u) << terminal.text;
  EXPECT_NE(terminal.text.find("0:05.0 of 0:10.0 (50%)\033[K"), std::string::npos) << terminal.text;
  EXPECT_EQ(terminal.text.substr(terminal.text.size() - 4), "\r\033[K");
}

TEST(ShowEstimate, AKnownLengthIsExactWhateverThePartsDo) {
  ShowEstimate estimate(14, std::nullopt, 200 * kS);
  EXPECT_TRUE(estimate.exact());
  EXPECT_EQ(estimate.ExpectedEndPs(0), 200 * kS);
  estimate.PartStarted(1, 0);
  estimate.PartEnded(1, 3 * kS);
  EXPECT_EQ(estimate.ExpectedEndPs(3 * kS), 200 * kS);
  EXPECT_DOUBLE_EQ(estimate.Percent(50 * kS), 25.0);
  // --until before the end of the show ends the run there.
  EXPECT_EQ(ShowEstimate(14, 20 * kS, 200 * kS).ExpectedEndPs(0), 20 * kS);
}

TEST(ShowEstimate, KnownLengthsComeFromTheTableBesideTheProgram) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quirn-lengths-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_EQ(KnownShowLengthPs(dir, pc::CostProfileId::k486, false), std::nullopt);  // no table
  std::FILE* table = std::fopen((dir / kShowLengthsFileName).c_str(), "w");
  ASSERT_NE(table, nullptr);
  std::fputs("486 216.403379\nisa 342.45444600000002\n", table);
  std::fclose(table);
  EXPECT_EQ(KnownShowLengthPs(dir, pc::CostProfileId::k486, false), 216'403'379 * pc::kPsPerUs);
  EXPECT_EQ(KnownShowLengthPs(dir, pc::CostProfileId::kIsa, false), 342'454'446 * pc::kPsPerUs);
  EXPECT_EQ(KnownShowLengthPs(dir, pc::CostProfileId::kInstant, false), std::nullopt);
  // A scripted key ends a part early: the table does not hold for that run.
  EXPECT_EQ(KnownShowLengthPs(dir, pc::CostProfileId::k486, true), std::nullopt);
  std::filesystem::remove_all(dir);
}

TEST(ProgressLine, TheShareNeverGoesBackwards) {
  CountingTerminal terminal;
  std::FILE* out = terminal.Open();
  ASSERT_NE(out, nullptr);
  ProgressLine line(out, nullptr, std::nullopt, ProgressLine::Clock::duration::zero());
  // Part 1 ends at 10 s; at 60 s part 2 has run 50 s: 60 of an estimated 180 s (33%). When
  // part 2 then ends, the estimate grows to 420 s (14%), which the line does not show.
  line.OnDemoEvent({pc::DemoEventKind::kPartStart, 0, 1, "A", 0});
  line.OnDemoEvent({pc::DemoEventKind::kPartEnd, 10 * kS, 1, "A", 0});
  line.OnDemoEvent({pc::DemoEventKind::kPartStart, 10 * kS, 2, "B", 0});
  line.OnFrameBoundary(60 * kS);
  EXPECT_NE(terminal.text.find("(~33%)"), std::string::npos) << terminal.text;
  line.OnDemoEvent({pc::DemoEventKind::kPartEnd, 60 * kS, 2, "B", 0});
  line.OnDemoEvent({pc::DemoEventKind::kPartStart, 60 * kS, 3, "C", 0});
  line.OnFrameBoundary(61 * kS);
  std::fclose(out);
  EXPECT_EQ(terminal.text.find("(~14%)"), std::string::npos) << terminal.text;
  EXPECT_EQ(terminal.text.rfind("(~33%)"), terminal.text.rfind('(')) << terminal.text;
}

}  // namespace
}  // namespace host
