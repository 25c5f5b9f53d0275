// The CRT controller's data port: the CR11 bit 7 write protect of CR00-CR07 and the
// start-address latch that a write after the retrace began must not disturb.
#include "pc/vga/beam.h"
#include "pc/vga/vga.h"

namespace pc {

using namespace vga;

void Vga::WriteCrtc(uint8_t value) {
  CatchUpIfDue();
  const uint8_t index = crtc_index_;
  if (index == kCrtcStartHigh || index == kCrtcStartLow || index == kCrtcPresetRowScan) {
    // The start address and byte pan were latched when this frame's retrace began; a
    // write after that shows one frame later, so the old value is latched first.
    LatchStartIfRetraceBegan();
  }
  if (index <= kCrtcOverflow && (crtc_[kCrtcVerticalRetraceEnd] & kCrtcProtect)) {
    // Protected: only the line compare bit 8 in CR07 still takes writes.
    if (index == kCrtcOverflow) {
      crtc_[index] =
          static_cast<uint8_t>((crtc_[index] & ~kCrtcOverflowLc8) | (value & kCrtcOverflowLc8));
    }
    return;
  }
  crtc_[index] = value;
}

uint16_t Vga::CrtcStartAddress() const {
  const uint16_t start = static_cast<uint16_t>(crtc_[kCrtcStartHigh] << 8 | crtc_[kCrtcStartLow]);
  // CR08 bits 6-5, the byte pan, add whole character clocks to the start.
  return static_cast<uint16_t>(start + ((crtc_[kCrtcPresetRowScan] >> 5) & 3));
}

}  // namespace pc
