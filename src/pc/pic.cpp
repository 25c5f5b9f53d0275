// The interrupt controller's priority and end-of-interrupt logic.
#include "pc/pic.h"

#include <bit>

namespace pc {

int Pic::Deliverable() const {
  // A request at or below the priority of one in service waits for its EOI: only the
  // unmasked requests below the highest-priority (lowest) bit in service count, and the
  // lowest of them wins.
  unsigned candidates = request_ & static_cast<uint8_t>(~mask_);
  if (in_service_ != 0) candidates &= (in_service_ & (0u - in_service_)) - 1;
  return candidates == 0 ? -1 : std::countr_zero(candidates);
}

uint8_t Pic::In(uint16_t port) const {
  if (port == kPortMask) return mask_;
  return read_in_service_ ? in_service_ : request_;
}

void Pic::Out(uint16_t port, uint8_t value) {
  if (port == kPortMask) {
    mask_ = value;
    return;
  }
  if (value == kEndOfInterrupt) {
    // Non-specific EOI: clears the highest-priority bit in service.
    for (int irq = 0; irq < 8; ++irq) {
      const uint8_t bit = static_cast<uint8_t>(1u << irq);
      if (in_service_ & bit) {
        in_service_ &= static_cast<uint8_t>(~bit);
        break;
      }
    }
  } else if ((value & 0xE0) == 0x60) {
    in_service_ &= static_cast<uint8_t>(~(1u << (value & 7)));  // specific EOI
  } else if (value == 0x0A || value == 0x0B) {
    read_in_service_ = value == 0x0B;  // OCW3: 0x0A reads the request register, 0x0B ISR
  }
}

}  // namespace pc
