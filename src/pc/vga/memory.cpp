// The CPU's window onto the planes: A0000-BFFFF decoded through the memory map, chain-4,
// odd/even or planar addressing and the map mask; every read loads the four latches.
#include "pc/machine.h"
#include "pc/vga/beam.h"
#include "pc/vga/vga.h"

namespace pc {

using namespace vga;

uint8_t Vga::ReadMemory(uint32_t address) {
  const uint32_t offset = address - window_base_;
  if (offset >= window_size_) return 0xFF;
  uint32_t planar = offset & 0xFFFF;
  if (read_addressing_ == Addressing::kChain4) {
    planar = offset & 0xFFFC;
  } else if (read_addressing_ == Addressing::kOddEven) {
    planar = offset & 0xFFFE;
  }
  latch_ = (*planes_)[planar];
  return PipelineRead(offset);
}

void Vga::WriteMemory(uint32_t address, uint8_t value) {
  CatchUpIfDue();
  const uint32_t offset = address - window_base_;
  if (offset >= window_size_) return;
  uint32_t planar = offset & 0xFFFF;
  uint32_t mask = plane_mask32_;
  if (write_addressing_ == Addressing::kChain4) {
    // Address bits 1-0 pick the plane; the map mask still has to enable it.
    planar = offset & 0xFFFC;
    mask &= 0xFFu << ((offset & 3) * 8);
  } else if (write_addressing_ == Addressing::kOddEven) {
    // Even addresses reach planes 0 and 2, odd ones planes 1 and 3, at the even address.
    planar = offset & 0xFFFE;
    mask &= (offset & 1) ? 0xFF00FF00u : 0x00FF00FFu;
  }
  uint32_t& cell = (*planes_)[planar];
  const uint32_t data = fast_write_ ? value * 0x01010101u : PipelineWrite(value);
  cell = (cell & ~mask) | (data & mask);
}

}  // namespace pc
