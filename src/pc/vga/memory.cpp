// The CPU's window onto the planes: A0000-BFFFF decoded through the memory map, chain-4,
// odd/even or planar addressing and the map mask; every read loads the four latches. Also
// the decode and write-path state derived from the registers that steer it.
#include "pc/machine.h"
#include "pc/vga/beam.h"
#include "pc/vga/vga.h"

namespace pc {

using namespace vga;

namespace {

// Each destination cell takes the source cell's bytes in the planes the mask enables.
void StoreLatchedApart(const uint32_t* __restrict source, uint32_t* __restrict dest, uint32_t count,
                       uint32_t mask) {
  for (uint32_t i = 0; i < count; ++i) dest[i] = (dest[i] & ~mask) | (source[i] & mask);
}

}  // namespace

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
  UpdateWriteShortcuts();
}

void Vga::UpdateWriteShortcuts() {
  // The common case, a plain store of the byte to the enabled planes.
  fast_write_ = (gc_[kGcMode] & 3) == 0 && enable_set_reset32_ == 0 &&
                (gc_[kGcDataRotate] & 0x1F) == 0 && gc_[kGcBitMask] == 0xFF;
  // Write mode 1 stores the latches; in modes 0, 2 and 3 a bit mask of 00h keeps every bit
  // from the latches whatever the data and the function.
  latch_write_ = (gc_[kGcMode] & 3) == 1 || gc_[kGcBitMask] == 0x00;
}

uint32_t Vga::StoreRun(uint32_t address, const uint8_t* values, uint32_t count, bool skip_zero,
                       uint32_t max_writes, uint32_t& writes) {
  const uint32_t offset = address - window_base_;
  uint32_t taken = 0;
  uint32_t stored = 0;
  if (write_addressing_ == Addressing::kPlanar && fast_write_ && offset < window_size_ &&
      count <= window_size_ - offset) {
    // The bitmap rows of Mode X: a plain store of each byte to the planes the map mask
    // enables, with the mask and the planes held outside the loop.
    uint32_t* planes = planes_->data();
    const uint32_t mask = plane_mask32_;
    for (; taken < count && stored < max_writes; ++taken) {
      const uint8_t value = values[taken];
      if (skip_zero && value == 0) continue;
      uint32_t& cell = planes[(offset + taken) & 0xFFFF];
      cell = (cell & ~mask) | (value * 0x01010101u & mask);
      ++stored;
    }
  } else {
    for (; taken < count && stored < max_writes; ++taken) {
      if (skip_zero && values[taken] == 0) continue;
      StoreMemory(address + taken, values[taken]);
      ++stored;
    }
  }
  writes = stored;
  return taken;
}

uint32_t Vga::PutPixelRun(uint16_t offset, uint16_t x0, const uint8_t* values, uint32_t count,
                          uint8_t transparent, uint32_t max_writes, uint32_t& writes) {
  // The window starts at the segment (CanPutPixelRun): the offset is the planes' address.
  uint32_t* planes = planes_->data();
  uint32_t taken = 0;
  uint32_t stored = 0;
  uint8_t plane_bit = 0;
  for (; taken < count && stored < max_writes; ++taken) {
    const uint8_t value = values[taken];
    if (value == transparent) continue;
    const uint16_t x = static_cast<uint16_t>(x0 + taken);
    plane_bit = static_cast<uint8_t>(1 << (x & 3));
    const uint32_t mask = 0xFFu << ((x & 3) * 8);
    uint32_t& cell = planes[static_cast<uint16_t>(offset + (x >> 2))];
    cell = (cell & ~mask) | (value * 0x01010101u & mask);
    ++stored;
  }
  if (stored > 0) {
    // The last pixel's map mask is the one left behind.
    seq_index_ = vga::kSeqMapMask;
    seq_[vga::kSeqMapMask] = plane_bit;
    plane_mask32_ = vga::ExpandPlanes(plane_bit);
  }
  writes = stored;
  return taken;
}

void Vga::CopyMemory(uint32_t source, uint32_t dest, uint32_t count) {
  const uint32_t source_offset = source - window_base_;
  const uint32_t dest_offset = dest - window_base_;
  const bool inside = count <= window_size_ && source_offset <= window_size_ - count &&
                      dest_offset <= window_size_ - count;
  if (inside && latch_write_ && read_addressing_ == Addressing::kPlanar &&
      write_addressing_ == Addressing::kPlanar) {
    // The latched copy of Mode-X: each read loads the four plane bytes at its address, each
    // write stores them to the planes the map mask enables. Element by element, so an
    // overlapping copy sees its own earlier writes as the CPU's would.
    std::array<uint32_t, kPlaneSize>& planes = *planes_;
    const uint32_t mask = plane_mask32_;
    const bool wraps = (source_offset & 0xFFFF) + count > kPlaneSize ||
                       (dest_offset & 0xFFFF) + count > kPlaneSize;
    const uint32_t from = source_offset & 0xFFFF, to = dest_offset & 0xFFFF;
    if (count > 0 && !wraps && (to + count <= from || from + count <= to)) {
      // Apart, the order of the elements cannot matter: a plain loop the compiler widens.
      StoreLatchedApart(planes.data() + from, planes.data() + to, count, mask);
      latch_ = planes[from + count - 1];
      return;
    }
    uint32_t latch = latch_;
    for (uint32_t i = 0; i < count; ++i) {
      latch = planes[(source_offset + i) & 0xFFFF];
      uint32_t& cell = planes[(dest_offset + i) & 0xFFFF];
      cell = (cell & ~mask) | (latch & mask);
    }
    latch_ = latch;
    return;
  }
  for (uint32_t i = 0; i < count; ++i) StoreMemory(dest + i, ReadMemory(source + i));
}

}  // namespace pc
