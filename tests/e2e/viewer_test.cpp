// The viewer as a user meets it: no display is one line and exit 1; the window's title names
// the part and the time, F1 draws the on-screen display over the picture; Page Down lands on
// the next part's first frame, the very frame --from shows; Tab fast-forwards at 8x; run.sh
// builds in the checkout and runs from where it was started.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/png_read.h"
#include "support/run_program.h"
#include "support/virtual_display.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadErrFile;
using testing_support::RunCapturingOutput;
using testing_support::StartProgram;
using testing_support::WaitProgram;
using Clock = std::chrono::steady_clock;

fs::path MakeDir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(Viewer, WithoutADisplayTheWindowIsRefusedInOneLine) {
  const fs::path dir = MakeDir("quirn-nodisplay");
  const char* saved = std::getenv("DISPLAY");
  const std::string saved_display = saved != nullptr ? saved : "";
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("WAYLAND_DISPLAY");
  // No DISPLAY at all, and one that names no server.
  for (const char* display : {static_cast<const char*>(nullptr), ":9999"}) {
    if (display == nullptr) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", display, 1);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const testing_support::Outcome outcome =
        testing_support::RunProgram(QUIRN_BINARY, {}, dir / "err.txt", 20);
    EXPECT_EQ(outcome.exit_code, 1) << outcome.err;
    EXPECT_NE(outcome.err.find(
                  "quirn: no display to open a window on; use --headless to run without one\n"),
              std::string::npos)
        << outcome.err;
  }
  if (saved != nullptr) setenv("DISPLAY", saved_display.c_str(), 1);
  fs::remove_all(dir);
}

class ViewerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.Start()) GTEST_SKIP() << "no Xvfb";
    dir_ = MakeDir("quirn-viewer");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_VIDEODRIVER");
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      WaitProgram(pid_, 10);
    }
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
  }

  void Start(const std::vector<std::string>& arguments) {
    const fs::path here = fs::current_path();
    fs::current_path(dir_);
    pid_ = StartProgram(QUIRN_BINARY, arguments, dir_ / "err.txt");
    fs::current_path(here);
  }

  bool Alive() const {
    int status = 0;
    return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
  }

  static bool Keys(const std::string& keys) { return testing_support::SendKeysToQuirn(keys); }

  // The window's title ("Quirn - ..."), empty while there is none.
  static std::string Title() {
    std::string out;
    RunCapturingOutput("timeout 5 xdotool search --class quirn getwindowname %@", out);
    std::string best;
    size_t start = 0;
    while (start < out.size()) {
      size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      const std::string line = out.substr(start, end - start);
      if (line.rfind("Quirn - ", 0) == 0) best = line;
      start = end + 1;
    }
    return best;
  }

  // Waits until the title contains text; fails at once if the program is gone.
  std::string WaitForTitle(const std::string& text, int timeout_s) {
    const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
    std::string title;
    while (Clock::now() < deadline) {
      if (!Alive()) {
        ADD_FAILURE() << "quirn ended: " << ReadErrFile(dir_ / "err.txt");
        return title;
      }
      title = Title();
      if (title.find(text) != std::string::npos) return title;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "title never had \"" << text << "\", last \"" << title << "\"";
    return title;
  }

  // The virtual seconds in a title's "M:SS.T".
  static std::optional<double> TitleSeconds(const std::string& title) {
    const size_t colon = title.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    size_t begin = colon;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(title[begin - 1]))) --begin;
    int minutes = 0;
    double seconds = 0;
    if (std::sscanf(title.c_str() + begin, "%d:%lf", &minutes, &seconds) != 2) return std::nullopt;
    return minutes * 60 + seconds;
  }

  testing_support::VirtualDisplay display_;
  fs::path dir_;
  pid_t pid_ = -1;
};

TEST_F(ViewerWindowTest, TitleAndOnScreenDisplayShowWhereTheShowIs) {
  Start({"--from", "5"});
  WaitForTitle("5/14 WormPart", 30);
  ASSERT_FALSE(HasFailure());
  // The display has no direct rendering: its GL would be Mesa's on the CPU, which the default
  // filter has no use for, so no GL driver is loaded at all (it is most of a window's memory).
  {
    const std::string maps = ReadErrFile("/proc/" + std::to_string(pid_) + "/maps");
    ASSERT_FALSE(maps.empty());
    for (const char* driver : {"_dri.so", "libLLVM", "libGLX_mesa"}) {
      EXPECT_EQ(maps.find(driver), std::string::npos) << driver;
    }
  }
  ASSERT_TRUE(Keys("key p"));
  const std::string paused = WaitForTitle(" - paused", 10);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(paused.rfind("Quirn - 5/14 WormPart - 0:", 0), 0u) << paused;
  // F1 draws the display over the picture: the window, read back, has the playing row's
  // band and the text's colour at the top left, and neither without it.
  auto grab = [this](const char* name, testing_support::RgbImage& image) {
    const std::string command =
        "timeout 10 import -window \"$(xdotool search --onlyvisible "
        "--class quirn | tail -1)\" " +
        (dir_ / name).string() + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 &&
           testing_support::ReadPng((dir_ / name).string(), image);
  };
  // Pixels near a colour (the X server's visual may round it).
  auto count = [](const testing_support::RgbImage& image, uint32_t rgb) {
    size_t n = 0;
    for (const uint32_t pixel : image.pixels) {
      bool near = true;
      for (int shift = 0; shift < 24; shift += 8) {
        const int want = static_cast<int>((rgb >> shift) & 0xFF);
        near = near && std::abs(static_cast<int>((pixel >> shift) & 0xFF) - want) <= 8;
      }
      if (near) ++n;
    }
    return n;
  };
  testing_support::RgbImage before, after;
  ASSERT_TRUE(grab("before.png", before)) << "import (ImageMagick) failed";
  ASSERT_TRUE(Keys("key F1"));
  // Read back until the display is drawn (the window takes the key in its own time).
  const auto shown_by = Clock::now() + std::chrono::seconds(10);
  do {
    ASSERT_TRUE(grab("after.png", after));
  } while (count(after, 0x204878) <= 1000 && Clock::now() < shown_by);
  EXPECT_EQ(count(before, 0x204878), 0u);
  EXPECT_GT(count(after, 0x204878), 1000u);  // the playing row's band
  EXPECT_GT(count(after, 0xE0E0E0), 200u);   // text
  const bool sent = testing_support::SendClosingKeysToQuirn("key ctrl+q");
  EXPECT_EQ(WaitProgram(pid_, sent ? 10 : 3), 0);
  pid_ = -1;
}

TEST_F(ViewerWindowTest, PageKeysLandOnAPartsFirstFrameAsFromDoes) {
  // The first frame of part 3 (a picture, not black) as --from shows it, headless: its start from a
  // timeline, then the frames up to just after it.
  const testing_support::Outcome timeline = testing_support::RunProgram(
      QUIRN_BINARY,
      {"--headless", "--from", "3", "--until", "1000", "--timeline", (dir_ / "t.json").string()},
      dir_ / "ref-err.txt", 120);
  ASSERT_EQ(timeline.exit_code, 0) << timeline.err;
  const std::string json = ReadErrFile(dir_ / "t.json");
  const size_t part = json.find("\"GreenLogoPart\"");
  ASSERT_NE(part, std::string::npos) << json;
  const size_t start = json.find("\"start\":", part);
  ASSERT_NE(start, std::string::npos) << json;
  const double start_s = std::atof(json.c_str() + start + 8);
  ASSERT_GT(start_s, 1.0) << json;
  const testing_support::Outcome reference = testing_support::RunProgram(
      QUIRN_BINARY,
      {"--headless", "--from", "3", "--every", "1", "--frames", (dir_ / "ref").string(), "--until",
       std::to_string(start_s + 0.1)},
      dir_ / "ref-err.txt", 120);
  ASSERT_EQ(reference.exit_code, 0) << reference.err;
  std::vector<fs::path> frames;
  for (const auto& entry : fs::directory_iterator(dir_ / "ref")) frames.push_back(entry.path());
  ASSERT_FALSE(frames.empty());
  std::sort(frames.begin(), frames.end());
  testing_support::RgbImage first;
  ASSERT_TRUE(testing_support::ReadPng(frames.front().string(), first));

  Start({"--from", "2"});
  WaitForTitle("2/14", 30);
  ASSERT_FALSE(HasFailure());
  // Paused, a seek stops on the part's first frame; F12 saves it (1600x1200, nearest).
  ASSERT_TRUE(Keys("key p"));
  WaitForTitle("paused", 10);
  ASSERT_TRUE(Keys("key Next"));
  WaitForTitle("3/14 GreenLogoPart", 30);
  ASSERT_FALSE(HasFailure());
  const std::string title = WaitForTitle("paused", 10);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(Keys("key F12"));
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // The screenshot is written under another name and renamed when complete.
  while (!fs::exists(dir_ / "quirn-0001.png") && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  testing_support::RgbImage shot;
  ASSERT_TRUE(testing_support::ReadPng((dir_ / "quirn-0001.png").string(), shot));
  ASSERT_EQ(shot.width, 1600);
  ASSERT_EQ(shot.height, 1200);
  // The part opens on a picture, not black, so the comparison says something.
  EXPECT_GT(
      std::count_if(first.pixels.begin(), first.pixels.end(), [](uint32_t p) { return p != 0; }),
      first.width * first.height / 10);
  size_t differing = 0;
  for (int y = 0; y < first.height; ++y) {
    for (int x = 0; x < first.width; ++x) {
      const int sx = x * shot.width / first.width + shot.width / first.width / 2;
      const int sy = y * shot.height / first.height + shot.height / first.height / 2;
      if (first.at(x, y) != shot.at(sx, sy)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0u) << title;
  // Page Up goes back to part 2, Home to the start.
  ASSERT_TRUE(Keys("key Prior"));
  WaitForTitle("2/14 DotPart", 30);
  ASSERT_TRUE(Keys("key Home"));
  WaitForTitle("1/14", 30);
}

TEST_F(ViewerWindowTest, TabFastForwardsAtEightTimes) {
  Start({"--from", "5"});
  WaitForTitle("5/14", 30);
  ASSERT_FALSE(HasFailure());
  const std::optional<double> before = TitleSeconds(Title());
  const auto wall_before = Clock::now();
  ASSERT_TRUE(Keys("keydown Tab sleep 1 keyup Tab"));
  const std::optional<double> after = TitleSeconds(Title());
  const double wall_s = std::chrono::duration<double>(Clock::now() - wall_before).count();
  ASSERT_TRUE(before && after);
  // One second held: about 8 virtual seconds, and the rest of the wall time at 1x. Unpaced
  // it would be hundreds.
  const double moved = *after - *before;
  EXPECT_GT(moved, 5.0) << wall_s;
  EXPECT_LT(moved, 8.0 + wall_s + 0.5) << wall_s;
}

TEST(ShowLength, TheBuildsTableIsTheLengthOfAWholeRun) {
  const fs::path dir = MakeDir("quirn-showlength");
  std::ifstream in(fs::path(QUIRN_BUILD_DIR) / "quirn-lengths.txt");
  std::string profile;
  double seconds = 0;
  int checked = 0;
  while (in >> profile >> seconds) {
    if (profile == "isa") continue;  // the slowest to run; the others show the table is right
    const testing_support::Outcome run = testing_support::RunProgram(
        QUIRN_BINARY, {"--headless", "--machine", profile, "--timeline", (dir / "t.json").string()},
        dir / "err.txt", 120);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string json = ReadErrFile(dir / "t.json");
    const size_t end = json.rfind("\"end\":");
    ASSERT_NE(end, std::string::npos) << json;
    EXPECT_NEAR(std::atof(json.c_str() + end + 6), seconds, 1e-6) << profile;
    ++checked;
  }
  EXPECT_EQ(checked, 2);
  fs::remove_all(dir);
}

TEST(ModuleFiles, TheMissingOnesAreNamedWhateverTheirCase) {
  const fs::path dir = MakeDir("quirn-modules");
  std::ofstream(dir / "QUIRN01.DAT") << "x";
  std::ofstream(dir / "quirn03.dat") << "x";
  fs::create_directories(dir / "quirn04.dat");  // a folder is not the file
  fs::copy_file(QUIRN_BINARY, dir / "quirn");
  for (const char* name : {"quirn02.dat", "quirn05.dat"}) {
    fs::copy_file(fs::path(QUIRN_BUILD_DIR) / name, dir / name);
  }
  const testing_support::Outcome run = testing_support::RunProgram(
      dir / "quirn", {"--headless", "--until", "0.1"}, dir / "err.txt", 60);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err.rfind("quirn: warning: quirn04.dat not found beside ", 0), 0u) << run.err;
  fs::remove_all(dir);
}

TEST(RunScript, BuildsInTheCheckoutAndRunsWhereItWasStarted) {
  // A checkout with run.sh, a stand-in for the dependency script and a cmake on PATH that
  // notes its arguments and "builds" a quirn that prints where it runs.
  const fs::path root = MakeDir("quirn-runsh");
  const fs::path checkout = root / "check out";
  const fs::path caller = root / "elsewhere";
  fs::create_directories(checkout / "scripts");
  fs::create_directories(caller);
  fs::create_directories(root / "bin");
  fs::copy_file(fs::path(QUIRN_SOURCE_DIR) / "run.sh", checkout / "run.sh");
  std::ofstream(checkout / "scripts/install-deps.sh") << "#!/bin/sh\nexit 0\n";
  std::ofstream(root / "bin/cmake")
      << "#!/bin/sh\necho \"cmake $*\" >> \"" << (root / "cmake.log").string() << "\"\n"
      << "if [ \"$1\" = --build ]; then mkdir -p \"$2\"; printf '#!/bin/sh\\npwd\\necho \"$@\"\\n' "
         "> \"$2/quirn\"; chmod +x \"$2/quirn\"; fi\n";
  fs::permissions(checkout / "scripts/install-deps.sh", fs::perms::owner_all,
                  fs::perm_options::add);
  fs::permissions(root / "bin/cmake", fs::perms::owner_all, fs::perm_options::add);
  std::string output;
  const int rc = RunCapturingOutput("cd '" + caller.string() + "' && PATH='" +
                                        (root / "bin").string() + "':\"$PATH\" '" +
                                        (checkout / "run.sh").string() + "' --record rel.mp4",
                                    output);
  EXPECT_EQ(rc, 0) << output;
  EXPECT_EQ(output, caller.string() + "\n--record rel.mp4\n");
  const std::string log = ReadErrFile(root / "cmake.log");
  EXPECT_NE(log.find("-S " + checkout.string() + " -B " + checkout.string() + "/build"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("--target quirn-program quirn-lengths quirn-modplay quirn-store"),
            std::string::npos)
      << log;
  fs::remove_all(root);
}

}  // namespace
