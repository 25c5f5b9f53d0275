// The inline paths of the VGA that need the machine's clock: the beam-racing check on every
// write that can change the picture, one comparison of the machine's time with the start of
// the next line not yet drawn (never true when no frame is being rendered), and the byte
// write to video memory, the demo's most frequent access, which the machine's bus inlines.
// machine.h includes this header at its end, so every user of the machine has them.
#pragma once

#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace pc {

inline void Vga::CatchUpIfDue() {
  if (machine_.now_ps() >= catch_up_due_ps_) [[unlikely]]
    CatchUp();
}

inline void Vga::WriteMemory(uint32_t address, uint8_t value) {
  CatchUpIfDue();
  StoreMemory(address, value);
}

inline void Vga::StoreMemory(uint32_t address, uint8_t value) {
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
