// MeltTransition's frames against a model of its 160 columns that draws the same random
// numbers with the ranges 20, 21, 22, 22, 22, 23, 24 ...: every frame shown, the page it
// went to, the unshown last frame and the frame count at which it stops.
#include "toolkit/transitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modex/modex.h"
#include "pc/crt.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "toolkit/transition_fixture.h"

namespace {

using namespace transition_test;

class MeltTransitionTest : public TransitionsTest {};

// The random range of the first frames: the nearest integer to 20.5, 21, 21.5 ..., with
// halves going to the even neighbour.
constexpr uint16_t kFirstRanges[] = {20, 21, 22, 22, 22, 23, 24};

uint16_t RangeOfFrame(int frame) {
  if (frame <= 7) return kFirstRanges[frame - 1];
  const int twice = 40 + frame;  // twice the speed
  if (twice % 2 == 0) return static_cast<uint16_t>(twice / 2);
  const int below = (twice - 1) / 2;
  return static_cast<uint16_t>(below % 2 == 0 ? below : below + 1);
}

// The column heights after each frame, drawing from the generator as the melt should.
std::vector<std::array<int, 160>> MeltModel() {
  std::vector<std::array<int, 160>> frames;
  std::array<int, 160> height{};
  height.fill(199);
  int sum = 0;
  do {
    const uint16_t range = RangeOfFrame(static_cast<int>(frames.size()) + 1);
    sum = 0;
    for (int& h : height) {
      if (h > 0) h -= pc::Random(range);
      if (h < 0) h = 0;
      sum += h;
    }
    frames.push_back(height);
  } while (sum != 0);
  return frames;
}

// New picture above each column, the old column's top rows pushed down to end in row 199.
Image MeltFrame(const std::array<int, 160>& height) {
  Image image(kPixelCount);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int drop = 199 - height[x / 2];
      image[y * kWidth + x] = y < drop ? New(x, y) : Old(x, y - drop);
    }
  }
  return image;
}

TEST_F(MeltTransitionTest, ShowsEachFrameOfTheColumnModelAndStopsWhenAllColumnsAreDown) {
  bool saw_leftover = false;
  for (const uint32_t seed : {0x1234'5678u, 0u, 0xDEAD'BEEFu}) {
    SCOPED_TRACE(seed);
    machine_.crt().set_rand_seed(seed);
    const std::vector<std::array<int, 160>> model = MeltModel();
    const int frame_count = static_cast<int>(model.size());
    machine_.crt().set_rand_seed(seed);
    recorder_.events.clear();
    recorder_.shown.clear();

    MeltTransition();

    // The common start, one show per pass (the first repeats page 0), the final page 0.
    ASSERT_EQ(static_cast<int>(recorder_.shown.size()), frame_count + 2);
    EXPECT_EQ(recorder_.Count(pc::DemoEventKind::kPageShown), frame_count + 2);
    ExpectImage(Picture(Old), recorder_.shown[1], "first pass");
    for (int frame = 1; frame < frame_count; ++frame) {
      ExpectImage(MeltFrame(model[frame - 1]), recorder_.shown[frame + 1],
                  "frame " + std::to_string(frame));
      EXPECT_EQ(recorder_.events[frame + 2].index, frame % 2) << "frame " << frame;
    }
    // The last frame, every column down with the old top row in row 199, is never shown;
    // the draw page is the one it went to, and in page 1 it is left over.
    const uint16_t last_page = static_cast<uint16_t>(frame_count % 2);
    EXPECT_EQ(MxGetDrawPage(), last_page);
    if (last_page == 1) {
      ExpectImage(MeltFrame(model.back()), Capture(machine_.vga(), 1), "last frame");
      saw_leftover = true;
    }
    // The generator drew exactly the numbers of the model: none for a finished column.
    const uint32_t after_melt = machine_.crt().rand_seed();
    machine_.crt().set_rand_seed(seed);
    MeltModel();
    EXPECT_EQ(machine_.crt().rand_seed(), after_melt);
  }
  EXPECT_TRUE(saw_leftover) << "no seed ends with its last frame in page 1";
}

}  // namespace
