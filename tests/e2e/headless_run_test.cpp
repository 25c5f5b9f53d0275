// The built program run headless, as a viewer or a script would run it: exit code,
// timeline, snapshots of the closing screen, and runs that repeat exactly.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/part_sequence.h"
#include "support/png_read.h"

namespace fs = std::filesystem;
using testing_support::ReadPng;
using testing_support::RgbImage;

namespace {

int RunQuirn(const std::string& arguments) {
  const std::string command = std::string(QUIRN_BINARY) + " " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path FreshDir(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("quirn-e2e-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr uint32_t kBlack = 0x000000, kGrey = 0xAAAAAA, kGreen = 0x55FF55;

// One 9x16 cell of the 720x400 text screen; rows and columns counted from 1.
bool CellHasColor(const RgbImage& image, int row, int column, uint32_t color) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 9; ++x) {
      if (image.at((column - 1) * 9 + x, (row - 1) * 16 + y) == color) return true;
    }
  }
  return false;
}

TEST(HeadlessRun, WritesTimelineAndClosingScreenSnapshots) {
  const fs::path dir = FreshDir("closing");
  const fs::path timeline = dir / "run.json";
  ASSERT_EQ(RunQuirn("--headless --timeline " + timeline.string() + " --frames " +
                     (dir / "shots").string() + " --at 0.5,2"),
            0);
  const std::string json = ReadText(timeline);
  EXPECT_NE(json.find("\"machine\":\"486\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"exit_code\":0"), std::string::npos) << json;
  // Every part of the table, in its order.
  size_t from = 0;
  for (const PartEntry& part : PartSequence()) {
    const size_t at = json.find("\"name\":\"" + std::string(part.name) + "\"", from);
    EXPECT_NE(at, std::string::npos) << part.name;
    if (at != std::string::npos) from = at;
  }

  // The show in Mode X (each line scanned twice).
  for (const char* name : {"at-0.500.png", "at-2.000.png"}) {
    RgbImage image;
    ASSERT_TRUE(ReadPng((dir / "shots" / name).string(), image)) << name;
    EXPECT_EQ(image.width, 320) << name;
    EXPECT_EQ(image.height, 400) << name;
  }
  // The closing screen in text mode, a twentieth of a second before the end of the run
  // (found by a first run on the instant machine); a time after the end gets no file.
  const fs::path quick = dir / "quick.json";
  ASSERT_EQ(RunQuirn("--headless --machine instant --timeline " + quick.string()), 0);
  const std::string quick_json = ReadText(quick);
  const size_t end_at = quick_json.rfind("\"end\":");
  ASSERT_NE(end_at, std::string::npos) << quick_json;
  const double end_s = std::stod(quick_json.substr(end_at + 6));
  char closing_at[32];
  std::snprintf(closing_at, sizeof closing_at, "%.3f", end_s - 0.05);
  ASSERT_EQ(RunQuirn("--headless --machine instant --frames " + (dir / "closing").string() +
                     " --at " + closing_at + ",100000"),
            0);
  EXPECT_FALSE(fs::exists(dir / "closing" / "at-100000.000.png"));
  RgbImage screen;
  ASSERT_TRUE(
      ReadPng((dir / "closing" / ("at-" + std::string(closing_at) + ".png")).string(), screen));
  ASSERT_EQ(screen.width, 720);
  ASSERT_EQ(screen.height, 400);
  // Empty rows, the green banner, the grey frame.
  for (int column = 1; column <= 80; ++column) {
    EXPECT_FALSE(CellHasColor(screen, 2, column, kGrey) || CellHasColor(screen, 2, column, kGreen));
  }
  int green_cells = 0;
  for (int row = 4; row <= 11; ++row) {
    for (int column = 1; column <= 80; ++column)
      green_cells += CellHasColor(screen, row, column, kGreen);
  }
  EXPECT_GT(green_cells, 150);
  EXPECT_TRUE(CellHasColor(screen, 10, 3, kGrey));  // "."
  EXPECT_TRUE(CellHasColor(screen, 13, 6, kGrey));  // the note
  EXPECT_FALSE(CellHasColor(screen, 13, 6, kGreen));
  EXPECT_TRUE(CellHasColor(screen, 14, 3, kGrey));  // lower-left corner

  // Line-graphics characters (C0-DF) repeat their 8th column into the 9th, so the bottom
  // bar's horizontal lines join up; '-' keeps a background 9th column.
  const int bar_top = 13 * 16;
  int line_y = -1;
  for (int y = 0; y < 16 && line_y < 0; ++y) {
    bool full = true;
    for (int x = 0; x < 8; ++x) full = full && screen.at(3 * 9 + x, bar_top + y) == kGrey;
    if (full) line_y = bar_top + y;
  }
  ASSERT_GE(line_y, 0) << "no horizontal line in the 0xC4 cell";
  EXPECT_EQ(screen.at(3 * 9 + 8, line_y), kGrey);
  for (int y = bar_top; y < bar_top + 16; ++y) EXPECT_EQ(screen.at(4 * 9 + 8, y), kBlack);
  fs::remove_all(dir);
}

TEST(HeadlessRun, BadOptionsExitWithCodeTwo) {
  EXPECT_EQ(RunQuirn("--headless --no-such-option"), 2);
  EXPECT_EQ(RunQuirn("--headless --machine 386"), 2);
}

}  // namespace
