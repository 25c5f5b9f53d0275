// The walk of the order list that gives a module's first-pass length.
#include "forge/music/song_timing.h"

#include <set>
#include <utility>

namespace forge {

// Walks the order list silently, adding up seconds row by row, until it is about to start an entry
// at a row where it has started that entry before. Speed and tempo carry over from entry to entry,
// while jumps and breaks read from the cells choose the next entry and its first row. The entry
// where the walk stops becomes the loop point.
SongTiming TimeSong(const Module& module) {
  constexpr double kInterruptsPerSecond = 1193182.0 / 1193.0;
  const auto ticks_per_second = [&](int r) {
    // The player's phase increment r * 2^32 div 1000, as a rate.
    const double increment = double((uint64_t(r) << 32) / 1000);
    return increment / 4294967296.0 * kInterruptsPerSecond;
  };
  SongTiming timing;
  int speed = 6;
  double rate = ticks_per_second(50);
  size_t order = 0;
  int row = 0;
  std::set<std::pair<size_t, int>> started;  // (order entry, first row) already played
  const size_t length = module.orders.size();
  timing.entry_start_s.assign(length, -1.0);
  // An entry may start again at a different row; a repeated pair of entry and row ends the walk.
  while (started.insert({order, row}).second) {
    if (timing.entry_start_s[order] < 0) timing.entry_start_s[order] = timing.first_pass_s;
    const Pattern& pattern = module.patterns[module.orders[order]];
    size_t next_order = order + 1;
    int next_row = 0;
    for (; row < kRowsPerPattern; ++row) {
      bool leave = false;
      for (int c = 0; c < module.channels; ++c) {
        const Cell& cell = pattern.At(row, c);
        if (cell.effect == 0xF && cell.param > 0) {
          if (cell.param < 32) {
            speed = cell.param;
          } else {
            // Integer division: 125 gives 50, 33 gives 13.
            rate = ticks_per_second(2 * cell.param / 5);
          }
        } else if (cell.effect == 0xB) {
          next_order = cell.param;
          leave = true;
        } else if (cell.effect == 0xD) {
          const int y = cell.param >= 0x64 ? 0x63 : cell.param;
          // The hex digits are read as decimal: 0x32 gives row 32, and 0x5F gives 65, held at 63.
          next_row = std::min(63, (y >> 4) * 10 + (y & 15));
          leave = true;
        }
      }
      // Added after the channels are read, so a speed change already counts for its own row.
      timing.first_pass_s += speed / rate;
      ++timing.rows;
      if (leave) break;
    }
    order = next_order >= length ? 0 : next_order;
    row = next_row;
  }
  timing.loop_order = static_cast<int>(order);
  return timing;
}

}  // namespace forge
