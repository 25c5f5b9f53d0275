// The CPU's window onto the planes: A0000-BFFFF decoded through the memory map, chain-4,
// odd/even or planar addressing and the map mask; every read loads the four latches. Also
// the decode and write-path state derived from the registers that steer it.
#include "pc/machine.h"
#include "pc/vga/beam.h"
#include "pc/vga/vga.h"

namespace pc {

using namespace vga;

void Vga::UpdateDecode() {
  // The window: GR6 bits 3-2, and nothing at all while misc bit 1 disables the RAM.
  static constexpr uint32_t kWindowBase[4] = {0xA0000, 0xA0000, 0xB0000, 0xB8000};
  static constexpr uint32_t kWindowSize[4] = {0x20000, 0x10000, 0x8000, 0x8000};
  const int map = (gc_[kGcMisc] >> 2) & 3;
  window_base_ = kWindowBase[map];
  window_size_ = (misc_ & kMiscRamEnable) ? kWindowSize[map] : 0;

  const uint8_t memory_mode = seq_[kSeqMemoryMode];
  if (memory_mode & kSeqChain4) {
    write_addressing_ = Addressing::kChain4;
  } else if (!(memory_mode & kSeqOddEvenOff)) {
    write_addressing_ = Addressing::kOddEven;
  } else {
    write_addressing_ = Addressing::kPlanar;
  }
  if (memory_mode & kSeqChain4) {
    read_addressing_ = Addressing::kChain4;
  } else if (gc_[kGcMode] & kGcModeHostOddEven) {
    read_addressing_ = Addressing::kOddEven;
  } else {
    read_addressing_ = Addressing::kPlanar;
  }
  plane_mask32_ = ExpandPlanes(seq_[kSeqMapMask] & 0x0F);  // also kept by sequencer.cpp

  set_reset32_ = ExpandPlanes(gc_[kGcSetReset] & 0x0F);
  enable_set_reset32_ = ExpandPlanes(gc_[kGcEnableSetReset] & 0x0F);
  bit_mask32_ = gc_[kGcBitMask] * 0x01010101u;
  color_compare32_ = ExpandPlanes(gc_[kGcColorCompare] & 0x0F);
  color_care32_ = ExpandPlanes(gc_[kGcColorDontCare] & 0x0F);
  // The common case, a plain store of the byte to the enabled planes.
  fast_write_ = (gc_[kGcMode] & 3) == 0 && enable_set_reset32_ == 0 &&
                (gc_[kGcDataRotate] & 0x1F) == 0 && gc_[kGcBitMask] == 0xFF;
}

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
