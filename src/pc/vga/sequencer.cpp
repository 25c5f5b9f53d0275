// The sequencer's data port: reset, clocking mode (8/9 dots, halved clock, screen off),
// map mask, character map select and memory mode (chain-4, odd/even).
#include "pc/vga/beam.h"
#include "pc/vga/vga.h"

namespace pc {

void Vga::WriteSequencer(uint8_t value) {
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

// Beside WriteSequencer so that the map mask write, before nearly every Mode-X pixel, is
// inlined into it.
static_assert(vga::kPortSeqData == vga::kPortSeqIndex + 1 &&
              vga::kPortGcData == vga::kPortGcIndex + 1);

void Vga::OutPair(uint16_t port, uint8_t low, uint8_t high) {
  switch (port) {
    case vga::kPortSeqIndex:
      seq_index_ = low & (vga::kSeqCount - 1);
      WriteSequencer(high);
      return;
    case vga::kPortGcIndex:
      gc_index_ = low & (vga::kGcCount - 1);
      WriteGraphics(high);
      return;
    default:
      Out(port, low);
      Out(static_cast<uint16_t>(port + 1), high);
      return;
  }
}

}  // namespace pc
