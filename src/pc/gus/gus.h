// The virtual Gravis UltraSound: a register-level GF1 synthesiser at port base 0x220 with
// 1 MB of card memory, 32 voices, the hardware volume ramps and the mixer. It renders
// lazily: before any register access and at every flush it mixes up to the machine's now,
// so each write takes effect on the exact output sample it would have on the card.
#pragma once

#include <cstdint>

namespace pc {

class Machine;

class Gus {
 public:
  static constexpr uint16_t kBasePort = 0x220;

  explicit Gus(Machine& machine);
  ~Gus();
  Gus(const Gus&) = delete;
  Gus& operator=(const Gus&) = delete;

  // Registers to their power-on state; the flush clock started at the machine's now.
  void PowerOn();

  // Ports 2X0-2XF and 3X0-3XF of the base (0x220-0x22F, 0x320-0x32F).
  static constexpr bool HandlesPort(uint16_t port) {
    return (port >= kBasePort && port <= kBasePort + 0x0F) ||
           (port >= kBasePort + 0x100 && port <= kBasePort + 0x10F);
  }
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  // The machine's kAudioFlush event: mix up to now and hand the block to the observers.
  void OnFlushEvent();
  // Mixes up to now and hands what is pending to the observers (also at the end of a run).
  void Flush();

  // The output rate in force, 617,400 / active voices Hz.
  int output_rate_hz() const;
};

}  // namespace pc
