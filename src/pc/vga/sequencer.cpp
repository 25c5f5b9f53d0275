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

}  // namespace pc
