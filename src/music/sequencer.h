// The tick interrupt and the row sequencer: the timer hook at about 1000 Hz, the 32-bit
// phase accumulator that makes song ticks, and the row and effect steps of each tick.
#pragma once
#include <cstdint>

namespace music {

constexpr uint16_t kPitDivisor = 1193;                  // about 1000.15 interrupts per second
constexpr uint32_t kDefaultTickIncrement = 0x0CCCCCCC;  // 50 song ticks per second
constexpr uint8_t kTimerVector = 8;

// The phase increment for r song ticks per second at 1000 interrupts per second.
constexpr uint32_t TickIncrementForRate(uint32_t ticks_per_second) {
  return static_cast<uint32_t>((static_cast<uint64_t>(ticks_per_second) << 32) / 1000);
}

void StartTimer();
void StopTimer();
void ResetSequencer();
void TimerInterrupt();
void RowTick();
void EffectTick();

}  // namespace music
