// quirn without its plugins: SDL2 and FFmpeg are loaded only to open a window or to record,
// so the program links neither, runs headless without them, and says in one line which
// plugin is missing when a window or a recording needs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace fs = std::filesystem;
using testing_support::Outcome;
using testing_support::RunCapturingOutput;
using testing_support::RunProgram;

namespace {

// The built program and its modules, copied into a folder of their own with no plugin.
class WithoutPlugins : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quirn-e2e-plugins-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(QUIRN_BINARY, dir_ / "quirn");
    for (const fs::directory_entry& entry : fs::directory_iterator(QUIRN_BUILD_DIR)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("quirn") && entry.path().extension() == ".dat") {
        fs::copy_file(entry.path(), dir_ / name);
      }
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome Run(const std::vector<std::string>& arguments) {
    return RunProgram(dir_ / "quirn", arguments, dir_ / "err.txt", 60);
  }

  fs::path dir_;
};

TEST(Plugins, TheProgramLinksNeitherSdlNorFfmpeg) {
  std::string output;
  ASSERT_EQ(RunCapturingOutput("ldd " + std::string(QUIRN_BINARY), output), 0) << output;
  for (const char* library : {"libSDL2", "libavcodec", "libavformat", "libswscale", "libX11"}) {
    EXPECT_EQ(output.find(library), std::string::npos) << library << " in\n" << output;
  }
  for (const char* plugin : {"quirn-window.so", "quirn-record.so"}) {
    EXPECT_TRUE(fs::exists(fs::path(QUIRN_BUILD_DIR) / plugin)) << plugin;
  }
}

TEST_F(WithoutPlugins, HelpAndHeadlessRunsNeedNone) {
  EXPECT_EQ(Run({"--help"}).exit_code, 0);
  const Outcome run = Run({"--headless", "--machine", "instant", "--until", "1", "--timeline",
                           (dir_ / "timeline.json").string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir_ / "timeline.json"));
}

TEST_F(WithoutPlugins, AWindowOrARecordingSaysWhichPluginIsMissing) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
    std::string output;  // a file that must not be left behind
  };
  const std::vector<Case> cases = {
      {{"--headless", "--machine", "instant", "--until", "1", "--record",
        (dir_ / "show.mkv").string()},
       "quirn-record.so not found in " + dir_.string(),
       "show.mkv"},
      {{"--machine", "instant", "--until", "1"},
       "quirn: cannot open a window: quirn-window.so not found in " + dir_.string(),
       ""},
  };
  for (const Case& c : cases) {
    const Outcome run = Run(c.arguments);
    EXPECT_EQ(run.exit_code, 1) << c.message << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
    if (!c.output.empty()) {
      EXPECT_FALSE(fs::exists(dir_ / c.output)) << c.output;
    }
  }
}

}  // namespace
