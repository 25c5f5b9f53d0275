// PNG snapshots written and read back through libpng: size and every pixel.
#include "host/files/png_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/png_read.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Unequal width and height make swapped dimensions or a wrong row length show up.
TEST(PngWriter, WritesEveryPixelAtTheFramesResolution) {
  pc::Frame frame;
  frame.width = 7;
  frame.height = 5;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      // The largest values are 6 x 36 = 216, 4 x 60 = 240 and 10 x 21 = 210, so no channel spills
      // into its neighbour. Different slopes per channel expose a swapped colour order.
      frame.pixels.push_back(static_cast<uint32_t>(x * 36) << 16 |
                             static_cast<uint32_t>(y * 60) << 8 |
                             static_cast<uint32_t>((x + y) * 21));
    }
  }
  // The two corners are set to the extremes, full white and black, which the gradient does not
  // reach there.
  frame.pixels[0] = 0xFFFFFF;
  frame.pixels.back() = 0x000000;
  const fs::path path =
      fs::temp_directory_path() / ("quirn-png-" + std::to_string(getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(WritePng(path, frame, error)) << error;
  testing_support::RgbImage image;
  ASSERT_TRUE(testing_support::ReadPng(path.string(), image));
  EXPECT_EQ(image.width, 7);
  EXPECT_EQ(image.height, 5);
  EXPECT_EQ(image.pixels, frame.pixels);
  fs::remove(path);
}

TEST(PngWriter, ReportsWhatCannotBeWritten) {
  pc::Frame frame;
  frame.width = 2;
  frame.height = 2;
  frame.pixels.assign(4, 0x123456);
  std::string error;
  EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", frame, error));
  EXPECT_FALSE(error.empty());
  pc::Frame empty;
  // Clearing the text keeps the first failure's message from satisfying the second check.
  error.clear();
  EXPECT_FALSE(WritePng(fs::temp_directory_path() / "quirn-empty.png", empty, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace host
