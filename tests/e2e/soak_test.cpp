// The whole show again and again in one process through the headless runner, each time with
// other keys pressed: every run ends cleanly and the process's memory stays where the first
// run left it, so nothing a run makes outlives it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "host/cli/options.h"
#include "host/headless/headless.h"
#include "pc/time.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
#define QUIRN_SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIRN_SOAK_SANITIZED 1
#endif
#endif

// Under AddressSanitizer a show takes several times as long and freed memory waits in its
// quarantine (the resident size grows by design): fewer shows, and instead of the resident
// size its leak check at exit finds what a run leaves behind.
#ifdef QUIRN_SOAK_SANITIZED
constexpr int kShows = 3;
constexpr bool kMemoryIsMeasured = false;
#else
constexpr int kShows = 10;
constexpr bool kMemoryIsMeasured = true;
#endif
// What the resident size may move by after the first show: the allocator's own slack.
constexpr long kMarginKb = 2 * 1024;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// Whether some part of a timeline read a key.
bool AnyKeyRead(const std::string& json) {
  const std::string field = "\"keys_read\":";
  for (size_t at = json.find(field); at != std::string::npos; at = json.find(field, at + 1)) {
    if (json.compare(at + field.size(), 1, "0") != 0) return true;
  }
  return false;
}

TEST(Soak, ShowAfterShowInOneProcessKeepsItsMemory) {
  const fs::path dir = fs::temp_directory_path() / ("quirn-soak-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  long first_rss_kb = 0, first_peak_kb = 0;
  for (int show = 0; show < kShows; ++show) {
    SCOPED_TRACE("show " + std::to_string(show + 1));
    host::Options options;
    options.headless = true;
    options.timeline_file = dir / "run.json";
    // No keys the first time; then one or two Space presses, each run somewhere else.
    for (int key = 0; key < show % 3; ++key)
      options.keys_ps.push_back((7 + 19 * show + 41 * key) * pc::kPsPerSecond);
    ASSERT_EQ(host::RunHeadless(options, QUIRN_BINARY), 0);
    std::ifstream in(*options.timeline_file);
    std::stringstream json;
    json << in.rdbuf();
    EXPECT_NE(json.str().find("\"exit_code\":0"), std::string::npos);
    // A press reached the part it fell in (and cut it short).
    if (!options.keys_ps.empty()) {
      EXPECT_TRUE(AnyKeyRead(json.str())) << json.str();
    }

    const long rss_kb = StatusKb("VmRSS"), peak_kb = StatusKb("VmHWM");
    ASSERT_GT(rss_kb, 0);
    std::printf("show %d: resident %ld kB, peak %ld kB\n", show + 1, rss_kb, peak_kb);
    if (!kMemoryIsMeasured) continue;
    if (show == 0) {
      first_rss_kb = rss_kb;
      first_peak_kb = peak_kb;
      continue;
    }
    EXPECT_LE(rss_kb, first_rss_kb + kMarginKb);
    EXPECT_LE(peak_kb, first_peak_kb + kMarginKb);
  }
  fs::remove_all(dir);
}

// The demo's globals go back to their load values at each program start: a second run
// in the same process sounds and looks exactly like the first.
TEST(Soak, ASecondRunInOneProcessIsTheFirstOneAgain) {
  const fs::path dir = fs::temp_directory_path() / ("quirn-rerun-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string wav[2], timeline[2];
  for (int run = 0; run < 2; ++run) {
    host::Options options;
    options.headless = true;
    options.until_ps = 8 * pc::kPsPerSecond;
    options.wav_file = dir / ("run" + std::to_string(run) + ".wav");
    options.timeline_file = dir / ("run" + std::to_string(run) + ".json");
    ASSERT_EQ(host::RunHeadless(options, QUIRN_BINARY), 0);
    for (auto [path, out] : {std::pair{*options.wav_file, &wav[run]},
                             std::pair{*options.timeline_file, &timeline[run]}}) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      *out = bytes.str();
    }
  }
  ASSERT_GT(wav[0].size(), 8u * 48'000 * 4);
  EXPECT_TRUE(wav[0] == wav[1]) << "the second run's sound differs";
  EXPECT_EQ(timeline[0], timeline[1]);
  fs::remove_all(dir);
}

}  // namespace
