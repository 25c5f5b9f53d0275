// F12's screenshots: numbered names that skip files already there, the 1600x1200 nearest
// neighbour picture, one line per picture, and a failure as one line.
#include "host/window/screenshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/png_read.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Four different colours, row by row from the top left, so that any pixel of the enlarged picture
// tells which source pixel it came from.
pc::Frame TwoByTwo() {
  pc::Frame frame;
  frame.width = 2;
  frame.height = 2;
  frame.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  return frame;
}

TEST(Screenshot, NamesCountUpPastTakenOnesAndThePictureIsScaledWhole) {
  EXPECT_EQ(ScreenshotName(1), "quirn-0001.png");
  EXPECT_EQ(ScreenshotName(12345), "quirn-12345.png");
  const fs::path dir = fs::temp_directory_path() / ("quirn-shots-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // With 1 and 3 taken, the two saves must land on 2 and 4: the count has to skip a used name both
  // at the start and between its own files.
  std::ofstream(dir / "quirn-0001.png") << "someone else's";
  std::ofstream(dir / "quirn-0003.png") << "someone else's";
  const fs::path log_path = dir / "log.txt";
  {
    std::FILE* log = std::fopen(log_path.c_str(), "w");
    Screenshots shots(dir, log);
    const pc::Frame frame = TwoByTwo();
    shots.Take(&frame);
    shots.Take(&frame);
    shots.Take(nullptr);  // nothing on screen yet
    // The log must stay open until this returns, since the lines for saved pictures can come later
    // than their Take calls: the refusal of the third call is expected first in the text.
    shots.Flush();
    std::fclose(log);
  }
  std::ifstream log(log_path);
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  EXPECT_EQ(text,
            "quirn: cannot save a screenshot: no picture yet\n"
            "quirn: saved quirn-0002.png\n"
            "quirn: saved quirn-0004.png\n");
  EXPECT_EQ(fs::file_size(dir / "quirn-0001.png"), 14u);  // untouched
  testing_support::RgbImage image;
  ASSERT_TRUE(testing_support::ReadPng((dir / "quirn-0004.png").string(), image));
  ASSERT_EQ(image.width, 1600);
  ASSERT_EQ(image.height, 1200);
  EXPECT_EQ(image.at(0, 0), 0xFF0000u);
  // Each source pixel covers 1600 / 2 = 800 columns and 1200 / 2 = 600 rows, so column 799 is the
  // last red one, column 800 the first green, and row 600 the first blue.
  EXPECT_EQ(image.at(799, 599), 0xFF0000u);
  EXPECT_EQ(image.at(800, 599), 0x00FF00u);
  EXPECT_EQ(image.at(799, 600), 0x0000FFu);
  EXPECT_EQ(image.at(1599, 1199), 0xFFFFFFu);
  fs::remove_all(dir);
}

TEST(Screenshot, AnUnwritableDirectoryIsOneLineAndNoFile) {
  int next = 1;
  std::string name;
  std::string error;
  const pc::Frame frame = TwoByTwo();
  EXPECT_FALSE(SaveScreenshot(frame, "/nonexistent-dir", &next, name, error));
  EXPECT_EQ(error, "quirn-0001.png: the folder /nonexistent-dir does not exist");
  // This folder exists, so the error can only come from the frame, which has no pixels.
  EXPECT_FALSE(SaveScreenshot(pc::Frame{}, "/tmp", &next, name, error));
  EXPECT_EQ(error, "no picture to save");
}

}  // namespace
}  // namespace host
