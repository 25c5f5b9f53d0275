// The timeline of a synthetic run: parts, nested transitions, pages and keys counted where
// they happened, modules, and the JSON text.
#include "host/record/timeline.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/time.h"

namespace host {
namespace {

using Kind = pc::DemoEventKind;
constexpr int64_t kMs = pc::kPsPerMs;

pc::DemoEvent Event(Kind kind, int64_t time_ps, std::string_view name = {}, int index = 0,
                    int value = 0) {
  return pc::DemoEvent{kind, time_ps, index, name, value};
}

// Two parts: the first starts a module and shows 3 pages, 2 of them inside a transition,
// and reads a key; the second runs two transitions and is left unfinished.
void FeedRun(TimelineRecorder& timeline) {
  timeline.OnDemoEvent(Event(Kind::kPageShown, 1 * kMs));  // before any part: not counted
  timeline.OnDemoEvent(Event(Kind::kPartStart, 10 * kMs, "OpeningTitlePart", 1));
  timeline.OnDemoEvent(Event(Kind::kModuleStart, 11 * kMs, "quirn01.dat", 4, 31));
  timeline.OnDemoEvent(Event(Kind::kPageShown, 20 * kMs));
  timeline.OnDemoEvent(Event(Kind::kTransitionStart, 30 * kMs, "TileSweepTransition"));
  timeline.OnDemoEvent(Event(Kind::kPageShown, 31 * kMs));
  timeline.OnDemoEvent(Event(Kind::kPageShown, 32 * kMs));
  timeline.OnDemoEvent(Event(Kind::kTransitionEnd, 40 * kMs, "TileSweepTransition"));
  timeline.OnDemoEvent(Event(Kind::kKeyRead, 41 * kMs));
  timeline.OnDemoEvent(Event(Kind::kPartEnd, 50 * kMs, "OpeningTitlePart", 1));
  timeline.OnDemoEvent(Event(Kind::kKeyRead, 51 * kMs));  // the driver's drain: no part
  timeline.OnDemoEvent(Event(Kind::kPartStart, 60 * kMs, "DotPart", 2));
  timeline.OnDemoEvent(Event(Kind::kModuleStart, 61 * kMs, "quirn02.dat", 0, 0));
  timeline.OnDemoEvent(Event(Kind::kTransitionStart, 70 * kMs, "A"));
  timeline.OnDemoEvent(Event(Kind::kPageShown, 71 * kMs));
  timeline.OnDemoEvent(Event(Kind::kTransitionStart, 72 * kMs, "B"));  // inside A
  timeline.OnDemoEvent(Event(Kind::kPageShown, 73 * kMs));
  timeline.OnDemoEvent(Event(Kind::kTransitionEnd, 74 * kMs, "B"));
  timeline.OnDemoEvent(Event(Kind::kPageShown, 75 * kMs));
  timeline.OnDemoEvent(Event(Kind::kKeyRead, 76 * kMs));
  timeline.OnDemoEvent(Event(Kind::kKeyRead, 77 * kMs));
  timeline.Finish(1'500'000'499'999, 0);
}

TEST(Timeline, CountsShowsAndKeysWhereTheyHappened) {
  TimelineRecorder timeline("486");
  FeedRun(timeline);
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
  EXPECT_FALSE(second.end_ps);
  EXPECT_EQ(second.shows, 3);
  EXPECT_EQ(second.keys_read, 2);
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

TEST(Timeline, JsonText) {
  TimelineRecorder timeline("isa");
  FeedRun(timeline);
  const std::string expected =
      "{\"machine\":\"isa\",\"parts\":["
      "{\"index\":1,\"name\":\"OpeningTitlePart\",\"start\":0.010000,\"end\":0.050000,"
      "\"shows\":3,\"keys_read\":1,\"transitions\":["
      "{\"name\":\"TileSweepTransition\",\"start\":0.030000,\"shows\":2}]},"
      "{\"index\":2,\"name\":\"DotPart\",\"start\":0.060000,\"end\":null,"
      "\"shows\":3,\"keys_read\":2,\"transitions\":["
      "{\"name\":\"A\",\"start\":0.070000,\"shows\":3},"
      "{\"name\":\"B\",\"start\":0.072000,\"shows\":1}]}],"
      "\"modules\":[{\"file\":\"quirn01.dat\",\"start\":0.011000,\"loaded\":true,"
      "\"layout\":\"31-sample\",\"channels\":4},"
      "{\"file\":\"quirn02.dat\",\"start\":0.061000,\"loaded\":false}],"
      "\"end\":1.500000,\"exit_code\":0}\n";
  EXPECT_EQ(timeline.ToJson(), expected);
}

TEST(Timeline, EmptyRun) {
  TimelineRecorder timeline("instant");
  timeline.Finish(2 * pc::kPsPerSecond, 3);
  EXPECT_EQ(timeline.ToJson(),
            "{\"machine\":\"instant\",\"parts\":[],\"modules\":[],\"end\":2.000000,"
            "\"exit_code\":3}\n");
}

}  // namespace
}  // namespace host
