// SnowPart: the run of 3,600 iterations without a page flip, the standard mode it leaves
// behind, a key ending it after the current iteration, the flake rules on a prepared page
// (drift, fall, slide, the walls, the bottom row) and the fatal path of its mode sets.
#include "parts/snow_part.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modex/mx_state.h"
#include "part_support.h"
#include "pc/heap.h"
#include "toolkit/shadow_palette.h"

namespace {

using namespace parts_testing;
using pc::DemoEventKind;

bool VideoMemoryIsBlack(pc::Vga& vga) {
  for (int plane = 0; plane < 4; ++plane) {
    for (int offset = 0; offset < 65'536; ++offset) {
      if (vga.PlaneByte(plane, static_cast<uint16_t>(offset)) != 0) return false;
    }
  }
  return true;
}

void ExpectStandardMode() {
  EXPECT_EQ(ScreenWidth, 320);
  EXPECT_EQ(ScreenHeight, 200);
  EXPECT_EQ(g_mx.BytesPerLine, 80);
  EXPECT_EQ(g_mx.PageSize, 16'000);
  EXPECT_EQ(g_mx.PageCount, 4);
}

TEST(SnowPart, RunsThirtySixHundredIterationsAndRestoresTheStandardMode) {
  PartMachine part;
  const size_t heap_before = part.machine().heap().bytes_in_use();
  ASSERT_EQ(part.Run(SnowPart), -1);

  // The page shown after the mode set and the view moved one pixel in; nothing after.
  EXPECT_EQ(ShowTimes(part.log()).size(), 2u);
  EXPECT_EQ(part.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(part.log().Count(DemoEventKind::kModuleStart), 0);
  EXPECT_EQ(part.machine().heap().bytes_in_use(), heap_before);
  ExpectStandardMode();
  EXPECT_TRUE(VideoMemoryIsBlack(part.machine().vga()));
  const std::array<uint8_t, 768> second = StorePalette(20);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(ShadowPalette[i], second[i]) << i;
  // Every slot was used, and the 500 tracked flakes survived the wipe.
  for (const SnowFlake& flake : SnowFlakes) {
    EXPECT_LE(flake.y, 399);
    EXPECT_LE(flake.x, 320);
  }
}

// Watches the single page of mode 1 at every frame end: keeps one picture of it from the
// snowfall (once more than 1,000 flakes lie on it) and one from the middle of the wipe.
class SnowWatcher : public pc::MachineObserver {
 public:
  static constexpr int kWidth = 360;
  static constexpr int kHeight = 400;
  using Page = std::vector<uint8_t>;

  explicit SnowWatcher(pc::Machine& machine) : vga_(machine.vga()) {}
  void OnFrameBoundary(int64_t) override {
    if (g_mx.BytesPerLine != kWidth / 4) return;
    if (snowfall.empty() && vga_.Dac(kSnowColor).r == 63 && CountSnow() > 1'000) {
      snowfall = Copy();
      view_x = g_mx.ViewX;
    }
    const int front = WipeFront();
    last_front = front;
    if (wipe.empty() && front >= 100 && front <= 300) {
      wipe = Copy();
      wipe_front = front;
    }
  }
  uint8_t At(int x, int y) const {
    return vga_.PlaneByte(x % 4, static_cast<uint16_t>(y * (kWidth / 4) + x / 4));
  }
  // The last row the black line has reached: the left wall is gone from rows 1..front.
  // Once the wall is gone a tracked flake may drift into column 0 of a wiped row.
  int WipeFront() const {
    int y = 1;
    while (y < kHeight && (At(0, y) == 0 || At(0, y) == kSnowColor)) ++y;
    return y - 1;
  }

  Page snowfall;
  Page wipe;
  int wipe_front = 0;
  int last_front = 0;  // at the last frame end in mode 1
  uint16_t view_x = 0;

 private:
  int CountSnow() const {
    int count = 0;
    for (int y = 0; y < kHeight; y += 1) {
      for (int x = 0; x < 322; ++x) count += At(x, y) == kSnowColor;
    }
    return count;
  }
  Page Copy() const {
    Page page(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) page[y * kWidth + x] = At(x, y);
    }
    return page;
  }
  pc::Vga& vga_;
};

TEST(SnowPart, SnowPilesUpBetweenTheWallsAndTheBlackLineWipesAllButTheTrackedFlakes) {
  PartMachine part(PartMachineOptions{pc::CostProfileId::k486, false});
  SnowWatcher watcher(part.machine());
  part.machine().AddObserver(&watcher);
  ASSERT_EQ(part.Run(SnowPart), -1);
  part.machine().RemoveObserver(&watcher);
  constexpr int W = SnowWatcher::kWidth;

  ASSERT_FALSE(watcher.snowfall.empty());
  EXPECT_EQ(watcher.view_x, 1);
  const SnowWatcher::Page& fall = watcher.snowfall;
  int in_air = 0;
  for (int y = 0; y < 400; ++y) {
    SCOPED_TRACE(y);
    // The pictures may paint over the left wall, never with colour 0.
    ASSERT_NE(fall[y * W + 0], 0);
    ASSERT_EQ(fall[y * W + 321], kSnowWallColor);
    for (int x = 322; x < W; ++x) ASSERT_EQ(fall[y * W + x], 0);
    for (int x = 1; x <= 320; ++x) {
      if (fall[y * W + x] != kSnowColor) continue;
      // A flake lies on something unless it is one of the 500 still moving.
      in_air += y < 399 && fall[(y + 1) * W + x] == 0;
    }
  }
  EXPECT_LE(in_air, kSnowFlakes);

  ASSERT_FALSE(watcher.wipe.empty());
  const SnowWatcher::Page& wipe = watcher.wipe;
  const int front = watcher.wipe_front;
  int tracked = 0;
  EXPECT_NE(wipe[0], 0);  // the line never covers row 0
  for (int y = 0; y < 400; ++y) {
    SCOPED_TRACE(y);
    ASSERT_EQ(wipe[y * W + 321], kSnowWallColor);
    if (y > front) {
      ASSERT_NE(wipe[y * W + 0], 0);
    }
    if (y < 1 || y > front) continue;
    for (int x = 0; x <= 320; ++x) {
      const uint8_t pixel = wipe[y * W + x];
      ASSERT_TRUE(pixel == 0 || pixel == kSnowColor) << x << ": " << int{pixel};
      tracked += pixel == kSnowColor;
    }
  }
  // The flakes still tracked are erased and redrawn after the line, so they survive it.
  EXPECT_GT(tracked, 0);
  EXPECT_LE(tracked, kSnowFlakes);
  // The line went on to the last rows: the loop ran its 400 wiping iterations.
  EXPECT_GE(watcher.last_front, 390);
  EXPECT_LE(watcher.last_front, 399);
}

struct KeyCase {
  ScriptedKey key;
  pc::CostProfileId profile;
  int64_t key_ms;
  int parked;  // flakes never released when the loop ended
};
const KeyCase kKeyCases[] = {
    // The set-up does not poll: a key typed during the fade ends the loop after its first
    // iteration, which released flake 1.
    {{"plain key during the fade", 's', 0x1F, false}, pc::CostProfileId::kInstant, 500, 499},
    {{"extended key during the fade", 0, 0x4B, true}, pc::CostProfileId::kInstant, 500, 499},
    // On the 486 the loop is well past its first 500 releases after 6 s.
    {{"plain key while it snows", 'x', 0x2D, false}, pc::CostProfileId::k486, 6'000, 0},
};

TEST(SnowPart, AKeyEndsItAfterTheCurrentIterationAndTheModeIsStillRestored) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.key.name);
    PartMachine part(PartMachineOptions{c.profile, false});
    const int64_t key_ps = TypeKeyAt(part, part.now_ps() + c.key_ms * kMs, c.key);
    ASSERT_EQ(part.Run(SnowPart), -1);
    ExpectOneCodeRead(part.log(), c.key);
    ExpectStandardMode();
    EXPECT_TRUE(VideoMemoryIsBlack(part.machine().vga()));
    int parked = 0;
    for (const SnowFlake& flake : SnowFlakes) parked += flake.y == kSnowParkedRow;
    EXPECT_EQ(parked, c.parked);
    if (c.parked == 0) {
      EXPECT_LT(part.now_ps(), key_ps + 100 * kMs);
    }
  }
}

// A mode-1 page with the walls, cleared, for single flake moves.
class SnowPage {
 public:
  SnowPage() {
    EXPECT_TRUE(MxSetMode(1, 360, 400, 1));
    MxSetDrawPage(0);
    MxClearPage(0);
    MxDrawLine(0, 0, 0, 399, kSnowWallColor);
    MxDrawLine(321, 0, 321, 399, kSnowWallColor);
  }
  PartMachine& part() { return part_; }

 private:
  PartMachine part_;
};

struct Place {
  int x;
  int y;
  bool operator==(const Place&) const = default;
};

struct MoveCase {
  const char* name;
  Place flake;
  std::vector<Place> obstacles;
  std::vector<Place> outcomes;  // every place the move may end at
};

const MoveCase kMoveCases[] = {
    {"free air: drift by -1, 0 or +1, then fall", {100, 50}, {}, {{99, 51}, {100, 51}, {101, 51}}},
    {"drift blocked on both sides: straight down", {100, 50}, {{99, 50}, {101, 50}}, {{100, 51}}},
    {"the bottom row holds a flake for good", {100, 399}, {}, {{100, 399}}},
    {"occupied below and on both lower sides: no drift, no move",
     {100, 50},
     {{99, 51}, {100, 51}, {101, 51}},
     {{100, 50}}},
    {"a one-pixel peak: down left then right, or down right then right again",
     {100, 50},
     {{100, 51}},
     {{100, 51}, {102, 51}}},
    {"a peak on a floor: down to either side and no further",
     {100, 50},
     {{100, 51}, {99, 52}, {100, 52}, {101, 52}, {102, 52}},
     {{99, 51}, {101, 51}}},
    {"only the lower left free: one step left, no further",
     {100, 50},
     {{100, 51}, {101, 51}},
     {{99, 50}}},
    {"only the lower right free: one step right", {100, 50}, {{99, 51}, {100, 51}}, {{101, 50}}},
    {"left of column 0 is an obstacle", {0, 50}, {{0, 51}, {1, 51}}, {{0, 50}}},
    {"the drift stops at column 319", {319, 50}, {{318, 50}}, {{319, 51}}},
    {"a slide reaches column 320 and the wall at 321 holds it",
     {319, 50},
     {{318, 51}, {319, 51}},
     {{320, 50}}},
};

TEST(SnowPart, AFlakeDriftsFallsAndSlidesByThePixelsAroundIt) {
  for (const MoveCase& c : kMoveCases) {
    SCOPED_TRACE(c.name);
    SnowPage page;
    std::vector<bool> seen(c.outcomes.size(), false);
    for (int trial = 0; trial < 40; ++trial) {
      MxClearPage(0);
      MxDrawLine(0, 0, 0, 399, kSnowWallColor);
      MxDrawLine(321, 0, 321, 399, kSnowWallColor);
      for (const Place& p : c.obstacles) {
        MxPutPixel(static_cast<uint16_t>(p.x), static_cast<uint16_t>(p.y), 7);
      }
      MxPutPixel(static_cast<uint16_t>(c.flake.x), static_cast<uint16_t>(c.flake.y), kSnowColor);
      SnowFlake flake = {static_cast<uint16_t>(c.flake.x), static_cast<uint16_t>(c.flake.y)};
      MoveSnowFlake(flake);
      const Place end = {flake.x, flake.y};
      bool allowed = false;
      for (size_t i = 0; i < c.outcomes.size(); ++i) {
        if (c.outcomes[i] == end) allowed = seen[i] = true;
      }
      ASSERT_TRUE(allowed) << end.x << "," << end.y;
      EXPECT_EQ(MxGetPixel(flake.x, flake.y), kSnowColor);
      if (!(end == c.flake)) {
        EXPECT_EQ(MxGetPixel(static_cast<uint16_t>(c.flake.x), static_cast<uint16_t>(c.flake.y)),
                  0);
      }
      for (const Place& p : c.obstacles) {
        if (p == end) continue;
        EXPECT_EQ(MxGetPixel(static_cast<uint16_t>(p.x), static_cast<uint16_t>(p.y)), 7);
      }
    }
    // Random choices reach every outcome within 40 trials.
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << i;
  }
}

TEST(SnowPart, FlakesAreReleasedInRowZeroOfEveryColumnFromTwoToThreeHundredSeventeen) {
  PartMachine part;
  std::array<int, 400> released{};
  for (int k = 0; k < 20'000; ++k) {
    const SnowFlake flake = ReleasedSnowFlake();
    ASSERT_EQ(flake.y, 0);
    ASSERT_LT(flake.x, released.size());
    ++released[flake.x];
  }
  // 316 columns, each about 63 times out of 20,000; none outside them.
  for (size_t x = 0; x < released.size(); ++x) {
    if (x >= 2 && x <= 317) {
      EXPECT_GT(released[x], 20) << x;
    } else {
      EXPECT_EQ(released[x], 0) << x;
    }
  }
}

TEST(SnowPart, AParkedFlakeIsNeitherMovedNorDrawn) {
  SnowPage page;
  SnowFlake flake = {0, kSnowParkedRow};
  MoveSnowFlake(flake);
  EXPECT_EQ(flake.x, 0);
  EXPECT_EQ(flake.y, kSnowParkedRow);
  EXPECT_EQ(MxGetPixel(0, kSnowParkedRow), 0);
}

struct ModeCase {
  const char* message;
  uint16_t mode;
  uint16_t width;
  uint16_t height;
  uint16_t pages;
};

TEST(SnowPart, ARefusedModeEndsTheProgramInTextModeWithTheMessage) {
  // Mode 8 does not exist: MxSetMode refuses it as it would refuse any invalid mode set.
  const ModeCase kCases[] = {
      {"Unable to SET DA FUCKIN' VGA MODE ", 8, 360, 400, 1},
      {"Unable to go into Mode-X", 8, 320, 200, 4},
  };
  for (const ModeCase& c : kCases) {
    SCOPED_TRACE(c.message);
    PartMachine part;
    static const ModeCase* current = nullptr;
    current = &c;
    const int exit_code = part.Run([] {
      SetSnowMode(current->mode, current->width, current->height, current->pages, current->message);
    });
    EXPECT_EQ(exit_code, 0);
    pc::Vga& vga = part.machine().vga();
    EXPECT_EQ(vga.Graphics(6) & 0x0C, 0x0C);  // text mode at B800
    const std::string message = c.message;
    for (size_t i = 0; i < message.size(); ++i) {
      EXPECT_EQ(vga.PlaneByte(0, static_cast<uint16_t>(2 * i)), static_cast<uint8_t>(message[i]))
          << i;
    }
    // The line end put the cursor at the start of row 2.
    EXPECT_EQ(vga.Crtc(0x0E) << 8 | vga.Crtc(0x0F), 80);
  }
}

TEST(SnowPart, AnAcceptedModeSetGoesOn) {
  PartMachine part;
  SetSnowMode(1, 360, 400, 1, "never shown");
  EXPECT_EQ(g_mx.BytesPerLine, 90);
  EXPECT_EQ(g_mx.PageCount, 1);
}

}  // namespace
