// The PC's BIOS: power-on set-up, the video services of INT 10h, the ROM fonts and the
// timer tick handler that counts the time of day.
#pragma once

#include <cstdint>

namespace pc {

class Machine;

class Bios {
 public:
  explicit Bios(Machine& machine);
  // POST: text mode 3, the timer at 18.2 Hz with the tick handler on vector 8, the tick
  // count set from the machine's time of day.
  void PowerOn();
};

}  // namespace pc
