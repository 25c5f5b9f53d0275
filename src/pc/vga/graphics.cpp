// The graphics controller: set/reset, colour compare, rotate and function, read map
// select, mode (write modes 0-3, read modes 0/1), memory map and bit mask, and the data
// pipeline between the CPU byte and the four latched plane bytes.
#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace pc {

using namespace vga;

namespace {

constexpr uint32_t Replicate(uint8_t value) {
  return value * 0x01010101u;
}

constexpr uint8_t RotateRight(uint8_t value, int count) {
  return static_cast<uint8_t>(value >> count | value << ((8 - count) & 7));
}

}  // namespace

uint32_t Vga::PipelineWrite(uint8_t value) const {
  const uint8_t rotate = gc_[kGcDataRotate] & 7;
  uint32_t data = 0;
  uint32_t mask = bit_mask32_;
  switch (gc_[kGcMode] & 3) {
    case 0:
      // Rotated CPU byte to every plane, set/reset substituted where it is enabled.
      data = Replicate(RotateRight(value, rotate));
      data = (data & ~enable_set_reset32_) | (set_reset32_ & enable_set_reset32_);
      break;
    case 1:
      return latch_;
    case 2:
      data = ExpandPlanes(value & 0x0F);
      break;
    default:
      // The rotated byte ANDed with the bit mask is the mask; set/reset is the colour.
      data = set_reset32_;
      mask = Replicate(RotateRight(value, rotate)) & bit_mask32_;
      break;
  }
  switch ((gc_[kGcDataRotate] >> 3) & 3) {
    case 1:
      data &= latch_;
      break;
    case 2:
      data |= latch_;
      break;
    case 3:
      data ^= latch_;
      break;
    default:
      break;
  }
  return (data & mask) | (latch_ & ~mask);
}

}  // namespace pc
