// Where the program looks for its modules: beside itself (a build tree) or in its install
// prefix's data folder (bin/quirn finds share/quirn/), beside itself when neither holds one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "host/cli/options.h"
#include "host/session/recorders.h"

namespace {

namespace fs = std::filesystem;

struct DataDirectoryCase {
  const char* name;
  std::vector<std::string> files;        // made under the prefix, relative to it
  std::vector<std::string> directories;  // likewise
  const char* expected;                  // relative to the prefix
};

void PrintTo(const DataDirectoryCase& c, std::ostream* out) {
  *out << c.name;
}

class ProgramDataDirectoryTest : public testing::TestWithParam<DataDirectoryCase> {
 protected:
  ProgramDataDirectoryTest()
      : prefix_(fs::temp_directory_path() / ("quirn-data-dir-" + std::string(GetParam().name) +
                                             "-" + std::to_string(getpid()))) {
    fs::remove_all(prefix_);
    fs::create_directories(prefix_ / "bin");
    std::ofstream(prefix_ / "bin" / "quirn") << "program";
  }
  ~ProgramDataDirectoryTest() override { fs::remove_all(prefix_); }

  fs::path prefix_;
};

TEST_P(ProgramDataDirectoryTest, FindsTheModules) {
  const DataDirectoryCase& c = GetParam();
  for (const std::string& file : c.files) {
    fs::create_directories((prefix_ / file).parent_path());
    std::ofstream(prefix_ / file) << "module";
  }
  for (const std::string& directory : c.directories) fs::create_directories(prefix_ / directory);
  const fs::path executable = prefix_ / "bin" / "quirn";
  const fs::path expected = (prefix_ / c.expected).lexically_normal();
  EXPECT_EQ(host::ProgramDataDirectory(executable).lexically_normal(), expected);
  // The machine's DOS directory is that same folder.
  host::Options options;
  EXPECT_EQ(host::MakeMachineConfig(options, executable, 0).dos_directory.lexically_normal(),
            expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ProgramDataDirectoryTest,
    testing::Values(
        DataDirectoryCase{"beside", {"bin/quirn01.dat"}, {}, "bin"},
        DataDirectoryCase{"installed", {"share/quirn/quirn01.dat"}, {}, "share/quirn"},
        DataDirectoryCase{"installed_other_module", {"share/quirn/quirn04.dat"}, {}, "share/quirn"},
        // A build tree that also sits in a prefix plays its own modules.
        DataDirectoryCase{"both", {"bin/quirn01.dat", "share/quirn/quirn01.dat"}, {}, "bin"},
        DataDirectoryCase{"neither", {}, {"share/quirn"}, "bin"},
        // Neither another file nor a directory of a module's name counts.
        DataDirectoryCase{
            "no_module_files", {"share/quirn/README"}, {"share/quirn/quirn02.dat"}, "bin"}),
    [](const testing::TestParamInfo<DataDirectoryCase>& info) { return info.param.name; });

}  // namespace
