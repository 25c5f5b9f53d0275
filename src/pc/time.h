// Virtual time units. The whole virtual PC counts in integer picoseconds since power-on, so
// the same inputs give the same frames and samples on every host.
#pragma once

#include <cstdint>

namespace pc {

constexpr int64_t kPsPerUs = 1'000'000;
constexpr int64_t kPsPerMs = 1'000'000'000;
constexpr int64_t kPsPerSecond = 1'000'000'000'000;

// The time of the n-th period of a clock running at rate_num / rate_den Hz in picoseconds,
// rounded down; exact over any span without accumulating error.
constexpr int64_t PeriodsToPs(int64_t periods, int64_t rate_num_hz, int64_t rate_den = 1) {
  return static_cast<int64_t>(static_cast<__int128>(periods) * kPsPerSecond * rate_den /
                              rate_num_hz);
}

constexpr double PsToSeconds(int64_t time_ps) {
  return static_cast<double>(time_ps) / static_cast<double>(kPsPerSecond);
}

}  // namespace pc
