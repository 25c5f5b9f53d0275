// The master interrupt controller, as far as the PC's timer needs it: IRQ lines raise
// request bits, the CPU acknowledges the highest one into the in-service register, and a
// non-specific end-of-interrupt (0x20 to port 0x20) clears it again. Until then lower and
// equal requests wait.
#pragma once

#include <cstdint>

namespace pc {

class Pic {
 public:
  static constexpr uint16_t kPortCommand = 0x20;
  static constexpr uint16_t kPortMask = 0x21;
  static constexpr uint8_t kEndOfInterrupt = 0x20;

  void Raise(int irq) { request_ |= static_cast<uint8_t>(1u << irq); }
  // The IRQ the CPU would take now, or -1.
  int Deliverable() const;
  // Moves the request of irq into service.
  void Acknowledge(int irq) {
    request_ &= static_cast<uint8_t>(~(1u << irq));
    in_service_ |= static_cast<uint8_t>(1u << irq);
  }
  uint8_t In(uint16_t port) const;
  void Out(uint16_t port, uint8_t value);

  uint8_t request() const { return request_; }
  uint8_t in_service() const { return in_service_; }

 private:
  uint8_t request_ = 0;
  uint8_t in_service_ = 0;
  uint8_t mask_ = 0;
  bool read_in_service_ = false;
};

}  // namespace pc
