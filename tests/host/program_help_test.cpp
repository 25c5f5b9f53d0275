// Each program answers --help (and -h) on standard output with exit 0, refuses an unknown
// option with its usage and exit 2, and makes nothing on disk for either: an option is never
// taken for a file or folder name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

TEST(ProgramHelp, HelpAndUnknownOptionsAnswerWithoutTouchingTheDisk) {
  const fs::path dir = fs::temp_directory_path() / ("quirn-help-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Case {
    const char* program;
    const char* argument;
    int exit_code;
    const char* output_starts;
  };
  const Case kCases[] = {
      {"quirn", "--help", 0, "usage: quirn "},
      {"quirn", "-h", 0, "usage: quirn "},
      {"quirn", "--version", 0, "quirn "},
      {"quirn", "--bogus", 2, "quirn: unknown option"},
      {"quirn-sheets", "--help", 0, "usage: quirn-sheets "},
      {"quirn-sheets", "-h", 0, "usage: quirn-sheets "},
      {"quirn-sheets", "--bogus", 2, "usage: quirn-sheets "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.argument);
    const std::string command = "cd '" + dir.string() + "' && '" +
                                (fs::path(QUIRN_BUILD_DIR) / c.program).string() + "' " +
                                c.argument;
    std::string output;
    EXPECT_EQ(testing_support::RunCapturingOutput(command, output), c.exit_code) << output;
    EXPECT_EQ(output.rfind(c.output_starts, 0), 0u) << output;
    EXPECT_TRUE(fs::is_empty(dir)) << "left something in the working directory";
  }
  fs::remove_all(dir);
}

}  // namespace
