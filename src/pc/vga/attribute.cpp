// The attribute controller: one port for index and data, alternating through a flip-flop
// that a read of input status 1 resets to "index"; the palette, mode control, overscan,
// colour plane enable, pixel panning and colour select.
#include "pc/vga/beam.h"
#include "pc/vga/vga.h"

namespace pc {

using namespace vga;

void Vga::WriteAttribute(uint8_t value) {
  if (!attr_.expect_data) {
    // The palette address source bit decides whether the display runs from the palette
    // (set) or shows the overscan colour while the palette is being programmed (clear).
    const bool palette_source = (value & kAttrPaletteSource) != 0;
    if (palette_source != attr_.palette_source) CatchUpIfDue();
    attr_.index = value & 0x1F;
    attr_.palette_source = palette_source;
    attr_.expect_data = true;
    return;
  }
  attr_.expect_data = false;
  if (attr_.index >= kAttrCount) return;
  CatchUpIfDue();
  // The sixteen palette registers hold 6-bit colours.
  attr_.regs[attr_.index] = attr_.index < 0x10 ? (value & 0x3F) : value;
  colors_dirty_ = true;
}

uint8_t Vga::ReadAttributeIndex() const {
  return static_cast<uint8_t>(attr_.index | (attr_.palette_source ? kAttrPaletteSource : 0));
}

}  // namespace pc
