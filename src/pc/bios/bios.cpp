// Power-on set-up and the timer tick: the BIOS programs the timer for 18.2 Hz, owns vector 8
// and counts ticks since midnight. A program that hooks vector 8 without chaining to the
// BIOS stops the count, as on the PC.
#include "pc/bios/bios.h"

#include "pc/access.h"
#include "pc/machine.h"
#include "pc/pic.h"
#include "pc/pit.h"

namespace pc {
namespace {

constexpr uint8_t kTimerVector = 8;
constexpr uint8_t kUserTickVector = 0x1C;
constexpr int64_t kSecondsPerDay = 24 * 3600;
constexpr uint32_t kTickDivisor = 65536;

}  // namespace

Bios::Bios(Machine& machine) : machine_(machine) {}

void Bios::PowerOn() {
  SetVideoMode(3);
  machine_.pit().Start(0);  // divisor 65,536: 1,193,182 / 65,536 = 18.2065 Hz
  machine_.SetIntVec(kTimerVector, &BiosTimerHandler);
  int64_t seconds = machine_.config().time_of_day_s % kSecondsPerDay;
  if (seconds < 0) seconds += kSecondsPerDay;
  data_.tick_count = static_cast<uint32_t>(seconds * Pit::kInputHz / kTickDivisor);
  data_.midnight_passed = false;
}

void Bios::CountTick() {
  ++data_.tick_count;
  if (data_.tick_count >= kTicksPerDay) {
    data_.tick_count = 0;
    data_.midnight_passed = true;
  }
}

void BiosTimerHandler() {
  Machine* machine = CurrentMachine();
  machine->bios().CountTick();
  // INT 1Ch, the user timer hook, runs on every tick before the end-of-interrupt; its
  // vector is empty (an IRET) unless a program installs one.
  if (const InterruptHandler user_tick = machine->GetIntVec(kUserTickVector)) user_tick();
  Out8(Pic::kPortCommand, Pic::kEndOfInterrupt);
}

}  // namespace pc
