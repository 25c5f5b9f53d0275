// The inline paths of the VGA that need the machine's clock: the beam-racing check on every
// write that can change the picture, one comparison of the machine's time with the start of
// the next line not yet drawn (never true when no frame is being rendered), and the demo's
// most frequent accesses, which the machine's bus inlines: the byte read and write of video
// memory and the index/data pairs of the sequencer and the graphics controller (the map mask
// before nearly every Mode-X pixel, the read map before every pixel read). machine.h
// includes this header at its end, so every user of the machine has them.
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

// The byte read from video memory: the latches load, and the read mode picks the byte.
inline uint8_t Vga::ReadMemory(uint32_t address) {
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

inline uint8_t Vga::PipelineRead(uint32_t offset) const {
  if (gc_[vga::kGcMode] & vga::kGcModeReadCompare) {
    // Read mode 1: a bit is 1 where every plane that matters equals its compare colour.
    const uint32_t differs = (latch_ ^ color_compare32_) & color_care32_;
    return static_cast<uint8_t>(~(differs | differs >> 8 | differs >> 16 | differs >> 24));
  }
  int plane = gc_[vga::kGcReadMapSelect] & 3;
  if (read_addressing_ == Addressing::kChain4) {
    plane = static_cast<int>(offset & 3);
  } else if (read_addressing_ == Addressing::kOddEven) {
    plane = (plane & 2) | static_cast<int>(offset & 1);
  }
  return static_cast<uint8_t>(latch_ >> (plane * 8));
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

// The sequencer's data port: reset, clocking mode (8/9 dots, halved clock, screen off),
// map mask, character map select and memory mode (chain-4, odd/even).
inline void Vga::WriteSequencer(uint8_t value) {
  // Clocking mode and character maps change the picture: draw the lines already scanned
  // with the old values first.
  CatchUpIfDue();
  seq_[seq_index_] = value;
  if (seq_index_ == vga::kSeqMapMask) {
    // The map mask changes before nearly every Mode-X pixel: only its own word is redone.
    plane_mask32_ = vga::ExpandPlanes(value & 0x0F);
  } else if (seq_index_ == vga::kSeqMemoryMode) {
    UpdateDecode();
  }
}

// The graphics controller's data port.
inline void Vga::WriteGraphics(uint8_t value) {
  // Nothing here changes the scanned picture; the derived write-path state follows.
  gc_[gc_index_] = value;
  // The read map is looked up on each read: nothing derives from it. It changes before
  // every Mode-X pixel read.
  if (gc_index_ == vga::kGcReadMapSelect) return;
  if (gc_index_ == vga::kGcBitMask) {
    // The bit mask changes around every latched copy and masked write: only its own word
    // and the shortcuts that depend on it are redone.
    bit_mask32_ = value * 0x01010101u;
    UpdateWriteShortcuts();
    return;
  }
  UpdateDecode();
}

static_assert(vga::kPortSeqData == vga::kPortSeqIndex + 1 &&
              vga::kPortGcData == vga::kPortGcIndex + 1);

inline void Vga::Out(uint16_t port, uint8_t value) {
  // The map mask between the steps of a line goes to the data port alone.
  if (port == vga::kPortSeqData) {
    WriteSequencer(value);
    return;
  }
  OutPort(port, value);
}

inline void Vga::OutPair(uint16_t port, uint8_t low, uint8_t high) {
  if (port == vga::kPortSeqIndex) {
    seq_index_ = low & (vga::kSeqCount - 1);
    WriteSequencer(high);
  } else if (port == vga::kPortGcIndex) {
    gc_index_ = low & (vga::kGcCount - 1);
    WriteGraphics(high);
  } else {
    Out(port, low);
    Out(static_cast<uint16_t>(port + 1), high);
  }
}

}  // namespace pc
