// The show against what a user's disk and fingers may give it. The built program, copied
// into a folder with the show's module files missing, empty, truncated, lying, garbage or
// not files at all, still runs to its closing screen and exits with 0. A flood of keys
// during a part ends that part, fills the keyboard buffer and does nothing else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/demo_driver.h"
#include "driver/part_sequence.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/observer.h"
#include "support/file_bytes.h"
#include "support/png_read.h"
#include "support/run_program.h"
#include "support/test_modules.h"

namespace {

namespace fs = std::filesystem;
const fs::path kMods = testing_support::TestModulesDir();
constexpr int kModuleCount = 5;
constexpr int kTimeoutS = 240;

fs::path FreshDir(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("quirn-hostile-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(testing_support::WriteFileBytes(path, bytes)) << path;
}

std::vector<uint8_t> ModuleBytes(const char* name, size_t keep = SIZE_MAX) {
  std::vector<uint8_t> bytes = testing_support::ReadFileBytes((kMods / name).string());
  bytes.resize(std::min(bytes.size(), keep));
  return bytes;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A child process running the program with stdout discarded and stderr kept in a file.
class Child {
 public:
  Child(const fs::path& program, const std::vector<std::string>& arguments, fs::path err_file)
      : err_file_(std::move(err_file)),
        pid_(testing_support::StartProgram(program, arguments, err_file_)) {}
  // The exit code, or -1 for a signal (a crash) or a run past the time limit (a hang).
  int Wait() { return testing_support::WaitProgram(pid_, kTimeoutS); }
  std::string Stderr() const { return ReadText(err_file_); }

 private:
  fs::path err_file_;
  pid_t pid_ = -1;
};

constexpr uint32_t kGreen = 0x55FF55;

// The closing screen: text mode with its green banner.
bool IsClosingScreen(const fs::path& png) {
  testing_support::RgbImage image;
  if (!testing_support::ReadPng(png.string(), image)) return false;
  if (image.width != 720 || image.height != 400) return false;
  return std::count(image.pixels.begin(), image.pixels.end(), kGreen) > 5000;
}

struct ModuleCase {
  const char* name;
  bool loads;  // whether the player takes the files (any regular file opens)
  void (*make)(const fs::path& dir);
};

fs::path ModulePath(const fs::path& dir, int k) {
  return dir / ("quirn0" + std::to_string(k) + ".dat");
}

const ModuleCase kModuleCases[] = {
    {"missing", false, [](const fs::path&) {}},
    {"empty", true,
     [](const fs::path& dir) {
       for (int k = 1; k <= kModuleCount; ++k) WriteBytes(ModulePath(dir, k), {});
     }},
    {"truncated", true,
     [](const fs::path& dir) {
       const size_t kKeep[] = {1, 599, 1083, 3000, 20000};
       for (int k = 1; k <= kModuleCount; ++k) {
         WriteBytes(ModulePath(dir, k), ModuleBytes("libxmp/data/m/bonus.ft", kKeep[k - 1]));
       }
     }},
    {"lying", true,
     [](const fs::path& dir) {
       // Every sample 65,535 words long, every order pattern 127, in a 2 KB file.
       std::vector<uint8_t> bytes = ModuleBytes("libxmp/openmpt-mod/PTInstrVolume.mod", 2048);
       for (int s = 0; s < 31; ++s) bytes[20 + 30 * s + 22] = bytes[20 + 30 * s + 23] = 0xFF;
       std::fill_n(bytes.begin() + 950, 130, 0x7F);
       for (int k = 1; k <= kModuleCount; ++k) WriteBytes(ModulePath(dir, k), bytes);
     }},
    {"garbage", true,
     [](const fs::path& dir) {
       std::mt19937 random(99);
       for (int k = 1; k <= kModuleCount; ++k) {
         std::vector<uint8_t> bytes(static_cast<size_t>(k) * 40'000);
         for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
         // The signature of the 31-sample layout on some, so both layouts get garbage.
         if (k % 2 == 0) std::copy_n("M.K.", 4, bytes.begin() + 1080);
         WriteBytes(ModulePath(dir, k), bytes);
       }
     }},
    {"huge", true,
     [](const fs::path& dir) {
       for (int k = 1; k <= kModuleCount; ++k) {
         WriteBytes(ModulePath(dir, k), ModuleBytes("libxmp/data/m/zob-the-zob.mod"));
         fs::resize_file(ModulePath(dir, k), uintmax_t{1} << 30);  // sparse
       }
     }},
    {"not files", false,
     [](const fs::path& dir) {
       fs::create_directories(ModulePath(dir, 1));
       mkfifo(ModulePath(dir, 2).c_str(), 0644);
       fs::create_symlink("/dev/zero", ModulePath(dir, 3));
       fs::create_symlink(dir / "nowhere", ModulePath(dir, 4));
       fs::create_directories(ModulePath(dir, 5));
     }},
};

// With a key every half second the show reaches its closing screen by 25 s on the instant
// machine and ends about 1.5 s later, whatever its modules: a snapshot in between shows it.
constexpr const char* kClosingAt = "25.50";

TEST(HostileFiles, TheShowRunsToItsClosingScreenWhateverItsModuleFilesAre) {
  ASSERT_TRUE(testing_support::HaveTestModules());
  // A key every half second keeps the parts short; the modules still start in their parts.
  std::string keys;
  for (int t = 1; t <= 120; ++t) keys += (t > 1 ? "," : "") + std::to_string(t * 0.5);
  struct Running {
    const ModuleCase* c;
    fs::path dir;
    std::unique_ptr<Child> child;
  };
  std::vector<Running> runs;
  for (const ModuleCase& c : kModuleCases) {
    std::string name = c.name;
    std::replace(name.begin(), name.end(), ' ', '-');
    const fs::path dir = FreshDir(name);
    // The program finds its module files beside its own path: a link is enough (the
    // program is not changed), a copy where the folders lie on different disks.
    std::error_code not_linked;
    fs::create_hard_link(QUIRN_BINARY, dir / "quirn", not_linked);
    if (not_linked) fs::copy_file(QUIRN_BINARY, dir / "quirn");
    c.make(dir);
    auto child = std::make_unique<Child>(
        dir / "quirn",
        std::vector<std::string>{"--headless", "--machine", "instant", "--keys", keys, "--timeline",
                                 (dir / "run.json").string(), "--frames", (dir / "shots").string(),
                                 "--at", kClosingAt},
        dir / "stderr.txt");
    runs.push_back({&c, dir, std::move(child)});
  }
  for (Running& run : runs) {
    SCOPED_TRACE(run.c->name);
    EXPECT_EQ(run.child->Wait(), 0);
    // Nothing, or for a module file that is not there (or is a folder) the one warning.
    const std::string err = run.child->Stderr();
    EXPECT_TRUE(err.empty() || (err.rfind("quirn: warning: ", 0) == 0 &&
                                err.find(" not found beside ") != std::string::npos &&
                                std::count(err.begin(), err.end(), '\n') == 1))
        << err;
    const std::string json = ReadText(run.dir / "run.json");
    EXPECT_NE(json.find("\"exit_code\":0"), std::string::npos) << json;
    for (const PartEntry& part : PartSequence()) {
      EXPECT_NE(json.find("\"name\":\"" + std::string(part.name) + "\""), std::string::npos)
          << part.name;
    }
    const std::string loaded = std::string("\"loaded\":") + (run.c->loads ? "true" : "false");
    const std::string other = std::string("\"loaded\":") + (run.c->loads ? "false" : "true");
    EXPECT_NE(json.find(loaded), std::string::npos) << json;
    EXPECT_EQ(json.find(other), std::string::npos) << json;
    EXPECT_TRUE(IsClosingScreen(run.dir / "shots" / ("at-" + std::string(kClosingAt) + "0.png")));
    fs::remove_all(run.dir);
  }
}

// Watches the keyboard buffer around a flood of keys during one part. Every other part is
// ended by one key shortly after it starts, which keeps the run short.
class FloodWatch : public pc::MachineObserver {
 public:
  static constexpr int kFloodPart = 5;
  static constexpr int kFloodKeys = 400;
  static constexpr int64_t kFloodAfterPs = 500 * pc::kPsPerMs;
  static constexpr int64_t kOtherKeyAfterPs = 50 * pc::kPsPerMs;

  explicit FloodWatch(pc::Machine& machine) : machine_(machine) {}

  void OnDemoEvent(const pc::DemoEvent& event) override {
    const size_t buffered = machine_.keyboard().size();
    switch (event.kind) {
      case pc::DemoEventKind::kPartStart:
        part_ = event.index;
        in_part_ = true;
        buffered_at_start.push_back(buffered);
        if (event.index == kFloodPart) {
          flood_ps = event.time_ps + kFloodAfterPs;
          // Hundreds of keys within one millisecond: more than any part reads in that time.
          for (int k = 0; k < kFloodKeys; ++k) {
            machine_.ScheduleKey(flood_ps + k * 2'500'000, 'a' + k % 26, 0x1E);
          }
        } else {
          machine_.ScheduleKey(event.time_ps + kOtherKeyAfterPs, ' ', 0x39);
        }
        break;
      case pc::DemoEventKind::kPartEnd:
        in_part_ = false;
        if (event.index == kFloodPart) {
          flood_part_end_ps = event.time_ps;
          buffered_at_flood_end = buffered;
        }
        break;
      case pc::DemoEventKind::kKeyRead:
        // Keys read after a part's end are the ones the driver drains before the next.
        ++(in_part_ ? keys_read : keys_drained)[part_];
        break;
      default:
        break;
    }
  }
  void OnFrameBoundary(int64_t) override {
    most_buffered = std::max(most_buffered, machine_.keyboard().size());
  }

  std::vector<size_t> buffered_at_start;
  std::map<int, int> keys_read;  // by part index
  std::map<int, int> keys_drained;
  size_t most_buffered = 0;
  size_t buffered_at_flood_end = 0;
  int64_t flood_ps = 0;
  int64_t flood_part_end_ps = 0;

 private:
  pc::Machine& machine_;
  int part_ = 0;
  bool in_part_ = false;
};

TEST(HostileInput, AKeyFloodEndsItsPartFillsTheBufferAndNothingElse) {
  const fs::path dir = FreshDir("flood");
  pc::MachineConfig config;
  config.profile = pc::CostProfileId::kInstant;
  config.executable_path = QUIRN_BINARY;
  config.dos_directory = dir;
  pc::Machine machine(config);
  FloodWatch watch(machine);
  machine.AddObserver(&watch);
  EXPECT_EQ(driver::RunProgram(machine), 0);
  machine.RemoveObserver(&watch);

  const size_t parts = PartSequence().size();
  ASSERT_EQ(watch.buffered_at_start.size(), parts);
  // Every part starts with an empty buffer, the one after the flood too.
  for (size_t buffered : watch.buffered_at_start) EXPECT_EQ(buffered, 0u);
  // The buffer filled to its 15 keys and dropped the rest.
  EXPECT_EQ(watch.most_buffered, pc::Keyboard::kCapacity);
  // The flood ended the part (which plays for much longer when left alone).
  EXPECT_GT(watch.flood_part_end_ps, watch.flood_ps);
  EXPECT_LT(watch.flood_part_end_ps, watch.flood_ps + 2 * pc::kPsPerSecond);
  // The part took one key to end; the rest of the full buffer was still there at its end.
  EXPECT_EQ(watch.keys_read[FloodWatch::kFloodPart], 1);
  EXPECT_EQ(watch.buffered_at_flood_end, pc::Keyboard::kCapacity - 1);
  EXPECT_EQ(watch.keys_drained[FloodWatch::kFloodPart], int{pc::Keyboard::kCapacity} - 1);
  for (const PartEntry& part : PartSequence()) {
    if (part.order == FloodWatch::kFloodPart) continue;
    // Its one key ended it, or (for a part that reads none) was drained after it.
    EXPECT_EQ(watch.keys_read[part.order] + watch.keys_drained[part.order], 1) << part.name;
  }
  fs::remove_all(dir);
}

}  // namespace
