// The first-pass length of a module: rows at the running speed and tempo, pattern breaks
// into a row, position jumps that close the loop, and F changes that take effect on their
// own row.
#include "forge/music/song_timing.h"

#include <gtest/gtest.h>

namespace {

constexpr double kInterruptsPerSecond = 1193182.0 / 1193.0;

// Seconds of one song tick at r ticks per second, as the player's phase increment runs.
double Tick(int r) {
  return 4294967296.0 / double((uint64_t(r) << 32) / 1000) / kInterruptsPerSecond;
}

forge::Module Blank(int patterns, std::vector<uint8_t> orders) {
  forge::Module module;
  for (int p = 0; p < patterns; ++p) module.patterns.emplace_back(4);
  module.orders = std::move(orders);
  return module;
}

TEST(SongsTimingTest, WalksTheSongAsThePlayerDoes) {
  struct Case {
    const char* what;
    forge::Module module;
    double seconds;
    int rows;
    int loop_order;
  };
  std::vector<Case> cases;
  cases.push_back({"two plain patterns", Blank(2, {0, 1}), 128 * 6 * Tick(50), 128, 0});
  {
    forge::Module m = Blank(1, {0});
    m.patterns[0].At(0, 1) = {0, 0, 0xF, 0x03};   // speed 3 from row 0
    m.patterns[0].At(32, 2) = {0, 0, 0xF, 0x96};  // 60 ticks per second from row 32
    cases.push_back({"speed and tempo", m, 32 * 3 * Tick(50) + 32 * 3 * Tick(60), 64, 0});
  }
  {
    forge::Module m = Blank(2, {0, 1, 0});
    m.patterns[0].At(15, 3) = {0, 0, 0xD, 0x32};  // to row 32 of the next entry
    m.patterns[1].At(63, 0) = {0, 0, 0xB, 0x01};  // back to entry 1
    // 16 rows, 32 rows of pattern 1 from row 32; then entry 1 again from row 0 (not yet
    // played from there): 64 rows; then entry 1 from row 0 repeats.
    cases.push_back({"break and jump", m, (16 + 32 + 64) * 6 * Tick(50), 112, 1});
  }
  for (const Case& c : cases) {
    const forge::SongTiming timing = forge::TimeSong(c.module);
    EXPECT_NEAR(timing.first_pass_s, c.seconds, 1e-9) << c.what;
    EXPECT_EQ(timing.rows, c.rows) << c.what;
    EXPECT_EQ(timing.loop_order, c.loop_order) << c.what;
  }
}

}  // namespace
