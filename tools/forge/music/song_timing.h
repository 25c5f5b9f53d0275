// How long a module plays before it repeats, walked row by row as the player walks it:
// speeds and tempos (F), position jumps (B) and pattern breaks (D), at the player's tick
// rate of r song ticks per second for 1,193,182 / 1193 timer interrupts per second.
#pragma once

#include <vector>

#include "forge/music/module_writer.h"

namespace forge {

struct SongTiming {
  double first_pass_s = 0;  // from the first row until an order entry starts a second time
  int rows = 0;             // rows played in that time
  int loop_order = 0;       // the order entry the song goes back to
  // When each order entry first starts, in seconds from the first row; -1 if never.
  std::vector<double> entry_start_s;
};

SongTiming TimeSong(const Module& module);

}  // namespace forge
