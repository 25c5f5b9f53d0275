// The timeline of a synthetic run: parts, nested transitions, pages and keys counted where
// they happened, modules, and the JSON text.
#include "host/record/timeline.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "pc/time.h"

namespace host {
namespace {

using Kind = pc::DemoEventKind;
// Event times are in picoseconds, so scaling by kMs lets the script below read in milliseconds,
// while a bare + 500 is only 500 ps.
constexpr int64_t kMs = pc::kPsPerMs;

// Takes the name before the index, unlike DemoEvent's own field order, so that page, key and
// transition events can leave the trailing numbers out.
pc::DemoEvent Event(Kind kind, int64_t time_ps, std::string_view name = {}, int index = 0,
                    int value = 0) {
  return pc::DemoEvent{kind, time_ps, index, name, value};
}

// Two parts: the first starts a module and shows 3 pages, 2 of them inside a transition,
// and reads a key; the second runs two transitions and is left unfinished.
void FeedRun(TimelineRecorder& timeline) {
  timeline.OnDemoEvent(Event(Kind::kPageShown, 1 * kMs));  // before any part: not counted
  timeline.OnDemoEvent(Event(Kind::kPartStart, 10 * kMs, "OpeningTitlePart", 1));
  // For a module event the index carries the channel count and the value the sample slots: 4 and
  // 31 here.
  timeline.OnDemoEvent(Event(Kind::kModuleStart, 11 * kMs, "quirn01.dat", 4, 31));
  timeline.OnDemoEvent(Event(Kind::kPageShown, 20 * kMs));
  timeline.OnDemoEvent(Event(Kind::kTransitionStart, 30 * kMs, "TileSweepTransition"));
  // Falls between the shows at 20 and 31 ms, which gives the part a gap of 1. The transition has
  // already started, but its first show has no earlier show to measure from, so this boundary adds
  // nothing to the transition's pacing.
  timeline.OnFrameBoundary(25 * kMs);
  timeline.OnDemoEvent(Event(Kind::kPageShown, 31 * kMs));  // the next retrace
  // Two boundaries before the next show make a gap of 2, counted as late for both the part and its
  // transition.
  timeline.OnFrameBoundary(31 * kMs + 500);
  timeline.OnFrameBoundary(31 * kMs + 800);
  timeline.OnDemoEvent(Event(Kind::kPageShown, 32 * kMs));  // one retrace missed
  timeline.OnDemoEvent(Event(Kind::kTransitionEnd, 40 * kMs, "TileSweepTransition"));
  timeline.OnDemoEvent(Event(Kind::kKeyRead, 41 * kMs));
  timeline.OnDemoEvent(Event(Kind::kPartEnd, 50 * kMs, "OpeningTitlePart", 1));
  timeline.OnDemoEvent(Event(Kind::kKeyRead, 51 * kMs));  // the driver's drain: no part
  timeline.OnDemoEvent(Event(Kind::kPartStart, 60 * kMs, "DotPart", 2));
  // Zero channels and zero slots are expected to be recorded as a module that did not load.
  timeline.OnDemoEvent(Event(Kind::kModuleStart, 61 * kMs, "quirn02.dat", 0, 0));
  timeline.OnDemoEvent(Event(Kind::kTransitionStart, 70 * kMs, "A"));
  timeline.OnDemoEvent(Event(Kind::kPageShown, 71 * kMs));
  timeline.OnDemoEvent(Event(Kind::kTransitionStart, 72 * kMs, "B"));  // inside A
  timeline.OnFrameBoundary(72 * kMs + 500);
  // Starts after the boundary that follows the show at 71 ms, so the loop's pacing must begin
  // afresh with the show at 73 ms. Carrying the part's previous show over would give the loop two
  // gaps instead of one.
  timeline.OnDemoEvent(Event(Kind::kFrameLoopStart, 72 * kMs + 600));
  timeline.OnDemoEvent(Event(Kind::kPageShown, 73 * kMs));
  timeline.OnDemoEvent(Event(Kind::kTransitionEnd, 74 * kMs, "B"));
  timeline.OnFrameBoundary(74 * kMs + 500);
  // B has ended but A is still open, so this show counts for A, the part and the frame loop, and
  // not for B.
  timeline.OnDemoEvent(Event(Kind::kPageShown, 75 * kMs));
  timeline.OnDemoEvent(Event(Kind::kFrameLoopEnd, 75 * kMs + 100));
  timeline.OnDemoEvent(Event(Kind::kKeyRead, 76 * kMs));
  timeline.OnDemoEvent(Event(Kind::kKeyRead, 77 * kMs));
  // Ends the run with DotPart and A still open. The 499,999 ps past 1.5 s are under half a
  // microsecond, so the six decimals in the JSON still read 1.500000.
  timeline.Finish(1'500'000'499'999, 0);
}

TEST(Timeline, CountsShowsAndKeysWhereTheyHappened) {
  TimelineRecorder timeline("486");
  FeedRun(timeline);
  // The size is asserted, not just expected, because the lines below index into the list.
  ASSERT_EQ(timeline.parts().size(), 2u);
  const PartRecord& first = timeline.parts()[0];
  EXPECT_EQ(first.index, 1);
  EXPECT_EQ(first.name, "OpeningTitlePart");
  EXPECT_EQ(first.start_ps, 10 * kMs);
  EXPECT_EQ(first.end_ps, 50 * kMs);
  EXPECT_EQ(first.shows, 3);
  EXPECT_EQ(first.keys_read, 1);
  ASSERT_EQ(first.transitions.size(), 1u);
  EXPECT_EQ(first.transitions[0].shows, 2);

  const PartRecord& second = timeline.parts()[1];
  // DotPart never gets a kPartEnd, and Finish must not invent an end time for it; the JSON shows
  // null.
  EXPECT_FALSE(second.end_ps);
  EXPECT_EQ(second.shows, 3);
  EXPECT_EQ(second.keys_read, 2);
  // Nested transitions sit side by side in one list in the order they started, so B follows A
  // rather than belonging to it.
  ASSERT_EQ(second.transitions.size(), 2u);
  EXPECT_EQ(second.transitions[0].name, "A");
  EXPECT_EQ(second.transitions[0].shows, 3);  // B's page shows inside A too
  EXPECT_EQ(second.transitions[1].name, "B");
  EXPECT_EQ(second.transitions[1].shows, 1);

  ASSERT_EQ(timeline.modules().size(), 2u);
  EXPECT_TRUE(timeline.modules()[0].loaded);
  EXPECT_EQ(timeline.modules()[0].channels, 4);
  EXPECT_EQ(timeline.modules()[0].sample_slots, 31);
  EXPECT_FALSE(timeline.modules()[1].loaded);
}

// A show's gap is the number of frame ends since the previous show of the same part or
// transition: 1 is the very next retrace.
TEST(Timeline, CountsPacingPerPartAndTransition) {
  TimelineRecorder timeline("486");
  FeedRun(timeline);
  struct Case {
    // Refers to records inside the timeline, which therefore has to outlive the table and receive
    // no more events while it is in use.
    const Pacing& pacing;
    int on_next_retrace, late;
    int64_t longest_gap, retraces;
  };
  const PartRecord& first = timeline.parts()[0];
  const PartRecord& second = timeline.parts()[1];
  EXPECT_FALSE(first.frame_loop);
  // Must hold before the table is built, since its last row dereferences frame_loop.
  ASSERT_TRUE(second.frame_loop);
  const Case kCases[] = {
      {first.pacing, 1, 1, 2, 3},                 // gaps 1 and 2
      {first.transitions[0].pacing, 0, 1, 2, 2},  // its two shows, one retrace missed
      {second.pacing, 2, 0, 1, 2},
      {second.transitions[0].pacing, 2, 0, 1, 2},
      {second.transitions[1].pacing, 0, 0, 0, 0},  // one show: no gap
      {*second.frame_loop, 1, 0, 1, 1},            // the loop's two shows only
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(i);
    const Case& c = kCases[i];
    EXPECT_EQ(c.pacing.on_next_retrace, c.on_next_retrace);
    EXPECT_EQ(c.pacing.late, c.late);
    EXPECT_EQ(c.pacing.longest_gap, c.longest_gap);
    // The sum covers every gap, on time or late: the first part's gaps of 1 and 2 give 3. The JSON
    // prints it as retraces.
    EXPECT_EQ(c.pacing.gap_sum, c.retraces);
  }
}

TEST(Timeline, JsonText) {
  TimelineRecorder timeline("isa");
  FeedRun(timeline);
  // The comparison is exact, so key order, spacing and the final newline are all fixed. Times are
  // seconds with six decimals, a missing frame loop is null, and a module that did not load leaves
  // out layout and channels.
  const std::string expected =
      "{\"machine\":\"isa\",\"parts\":["
      "{\"index\":1,\"name\":\"OpeningTitlePart\",\"start\":0.010000,\"end\":0.050000,"
      "\"shows\":3,\"keys_read\":1,"
      "\"pacing\":{\"on_next_retrace\":1,\"late\":1,\"longest_gap\":2,\"retraces\":3},"
      "\"frame_loop\":null,\"transitions\":["
      "{\"name\":\"TileSweepTransition\",\"start\":0.030000,\"shows\":2,"
      "\"pacing\":{\"on_next_retrace\":0,\"late\":1,\"longest_gap\":2,\"retraces\":2}}]},"
      "{\"index\":2,\"name\":\"DotPart\",\"start\":0.060000,\"end\":null,"
      "\"shows\":3,\"keys_read\":2,"
      "\"pacing\":{\"on_next_retrace\":2,\"late\":0,\"longest_gap\":1,\"retraces\":2},"
      "\"frame_loop\":{\"on_next_retrace\":1,\"late\":0,\"longest_gap\":1,\"retraces\":1},"
      "\"transitions\":["
      "{\"name\":\"A\",\"start\":0.070000,\"shows\":3,"
      "\"pacing\":{\"on_next_retrace\":2,\"late\":0,\"longest_gap\":1,\"retraces\":2}},"
      "{\"name\":\"B\",\"start\":0.072000,\"shows\":1,"
      "\"pacing\":{\"on_next_retrace\":0,\"late\":0,\"longest_gap\":0,\"retraces\":0}}]}],"
      "\"modules\":[{\"file\":\"quirn01.dat\",\"start\":0.011000,\"loaded\":true,"
      "\"layout\":\"31-sample\",\"channels\":4},"
      "{\"file\":\"quirn02.dat\",\"start\":0.061000,\"loaded\":false}],"
      "\"end\":1.500000,\"exit_code\":0}\n";
  EXPECT_EQ(timeline.ToJson(), expected);
}

// Finish alone has to yield a complete document: empty arrays rather than missing keys, and a
// nonzero exit code passed through unchanged.
TEST(Timeline, EmptyRun) {
  TimelineRecorder timeline("instant");
  timeline.Finish(2 * pc::kPsPerSecond, 3);
  EXPECT_EQ(timeline.ToJson(),
            "{\"machine\":\"instant\",\"parts\":[],\"modules\":[],\"end\":2.000000,"
            "\"exit_code\":3}\n");
}

}  // namespace
}  // namespace host
