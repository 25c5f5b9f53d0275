// The whole show on the virtual PC, as the built program runs it: every part in the
// table's order with the number of pages it shows (its transitions' shows counted apart),
// the transitions each calls, and the keyboard rule across the whole sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/demo_driver.h"
#include "driver/part_sequence.h"
#include "pc/machine.h"
#include "pc/observer.h"

namespace {

struct PartSeen {
  int order = 0;
  std::string name;
  int64_t start_ps = 0;
  int64_t end_ps = 0;
  int own_shows = 0;  // pages shown by the part itself, not by its transitions
  int keys_read = 0;
  std::vector<std::string> transitions;
};

// Collects the parts from the driver's events; optionally types one key into each part
// half a second after it starts.
class ShowLog : public pc::MachineObserver {
 public:
  explicit ShowLog(pc::Machine& machine, bool key_per_part = false)
      : machine_(machine), key_per_part_(key_per_part) {}

  void OnDemoEvent(const pc::DemoEvent& event) override {
    switch (event.kind) {
      case pc::DemoEventKind::kPartStart:
        parts.push_back(PartSeen{event.index, std::string(event.name), event.time_ps, 0, 0, 0, {}});
        if (key_per_part_) machine_.ScheduleKey(event.time_ps + pc::kPsPerMs * 500, 'k', 0x25);
        in_part_ = true;
        break;
      case pc::DemoEventKind::kPartEnd:
        if (!parts.empty()) parts.back().end_ps = event.time_ps;
        in_part_ = false;
        break;
      case pc::DemoEventKind::kTransitionStart:
        if (!parts.empty()) parts.back().transitions.emplace_back(event.name);
        in_transition_ = true;
        break;
      case pc::DemoEventKind::kTransitionEnd:
        in_transition_ = false;
        break;
      case pc::DemoEventKind::kPageShown:
        if (!parts.empty() && !in_transition_) ++parts.back().own_shows;
        break;
      case pc::DemoEventKind::kKeyRead:
        // Keys the driver drains between parts belong to no part.
        if (in_part_) ++parts.back().keys_read;
        break;
      default:
        break;
    }
  }

  std::vector<PartSeen> parts;

 private:
  pc::Machine& machine_;
  bool key_per_part_;
  bool in_part_ = false;
  bool in_transition_ = false;
};

struct ExpectedPart {
  const char* name;
  int own_shows;
  std::vector<std::string> transitions;
};

// The counts each part's frame loop and set-up imply with no key pressed.
const std::vector<ExpectedPart> kExpected = {
    {"OpeningTitlePart", 2, {}},
    {"DotPart", 504, {}},  // 500 dot frames, the caption fades' and the ending's shows
    {"GreenLogoPart", 337, {"TileSweepTransition", "TileSweepTransition", "MeltTransition"}},
    {"FourPicturePart", 151, {}},                                              // 150 steps
    {"WormPart", 1822, {"TileSweepTransition", "MeltTransition"}},             // 1,820 frames
    {"MixedLogoPart", 77, {}},                                                 // 75 frames
    {"TextScrollerPart", 2451, {"TileDissolveTransition", "MeltTransition"}},  // 49 x 50
    {"RagePart", 302, {}},                                                     // 300 frames
    {"ChinaGirlPart", 1357, {}},                                               // 1,356 loop frames
    {"BigLogoPart", 155, {"TileDissolveTransition", "TileDissolveTransition"}},
    {"GroupGreetingsPart", 812, {"TileSweepTransition"}},  // 810 frames
    {"GirlsPart", 251, {}},                                // 250 frames
    {"WaterPart", 2449, {}},                               // 17 lines x 144 frames
    {"SnowPart", 2, {}},                                   // unpaced onto the shown page
};

pc::MachineConfig ShowConfig() {
  pc::MachineConfig config;
  config.executable_path = QUIRN_BINARY;
  config.dos_directory = QUIRN_BUILD_DIR;
  return config;
}

TEST(ShowTest, EveryPartPlaysInOrderWithTheShowsItsLoopImplies) {
  pc::Machine machine(ShowConfig());
  ShowLog log(machine);
  machine.AddObserver(&log);
  ASSERT_EQ(driver::RunProgram(machine), 0);
  machine.RemoveObserver(&log);

  ASSERT_EQ(log.parts.size(), kExpected.size());
  ASSERT_EQ(PartSequence().size(), kExpected.size());
  for (size_t i = 0; i < kExpected.size(); ++i) {
    SCOPED_TRACE(kExpected[i].name);
    EXPECT_EQ(log.parts[i].order, static_cast<int>(i) + 1);
    EXPECT_EQ(log.parts[i].name, kExpected[i].name);
    EXPECT_EQ(log.parts[i].own_shows, kExpected[i].own_shows);
    EXPECT_EQ(log.parts[i].transitions, kExpected[i].transitions);
    EXPECT_EQ(log.parts[i].keys_read, 0);
    if (i > 0) {
      EXPECT_GT(log.parts[i].start_ps, log.parts[i - 1].end_ps);
    }
  }
}

TEST(ShowTest, OneKeyPerPartEndsEachPollingPartEarlyAndTheShowStillEnds) {
  pc::Machine machine(ShowConfig());
  ShowLog log(machine, /*key_per_part=*/true);
  machine.AddObserver(&log);
  ASSERT_EQ(driver::RunProgram(machine), 0);
  machine.RemoveObserver(&log);

  ASSERT_EQ(log.parts.size(), kExpected.size());
  for (size_t i = 0; i < kExpected.size(); ++i) {
    SCOPED_TRACE(kExpected[i].name);
    const PartSeen& part = log.parts[i];
    if (part.name == "OpeningTitlePart") {
      // It never polls: the key waits for DrainKeys and the title runs in full.
      EXPECT_EQ(part.keys_read, 0);
      EXPECT_EQ(part.own_shows, kExpected[i].own_shows);
      continue;
    }
    EXPECT_EQ(part.keys_read, 1);
    // Snow draws onto the shown page, so its shows are fixed; every other part is cut short.
    if (part.name != "SnowPart") {
      EXPECT_LT(part.own_shows, kExpected[i].own_shows);
    }
  }
}

}  // namespace
