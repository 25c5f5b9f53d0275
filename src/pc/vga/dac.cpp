// The DAC: 256 colours of three 6-bit components behind an index that advances after
// every third data access, the PEL mask, and the colour tables the scan-out looks up.
#include "pc/vga/beam.h"
#include "pc/vga/vga.h"

namespace pc {

using namespace vga;

namespace {

uint8_t Component(const DacColor& color, int component) {
  return component == 0 ? color.r : component == 1 ? color.g : color.b;
}

// 6-bit DAC components to 8-bit RGB, the top bits repeated into the low ones.
uint32_t ToRgb(const DacColor& color) {
  auto expand = [](uint8_t c) { return uint32_t{static_cast<uint8_t>(c << 2 | c >> 4)}; };
  return expand(color.r) << 16 | expand(color.g) << 8 | expand(color.b);
}

}  // namespace

void Vga::WriteDacData(uint8_t value) {
  CatchUpIfDue();
  // Each component is stored as it arrives; the third advances the index.
  DacColor& color = dac_.colors[dac_.write_index];
  const uint8_t component = value & 0x3F;
  switch (dac_.write_component) {
    case 0:
      color.r = component;
      break;
    case 1:
      color.g = component;
      break;
    default:
      color.b = component;
      break;
  }
  colors_dirty_ = true;
  if (++dac_.write_component == 3) {
    dac_.write_component = 0;
    ++dac_.write_index;
  }
}

uint8_t Vga::ReadDacData() {
  const uint8_t value = Component(dac_.colors[dac_.read_index], dac_.read_component);
  if (++dac_.read_component == 3) {
    dac_.read_component = 0;
    ++dac_.read_index;
  }
  return value;
}

void Vga::RebuildColorTables() {
  const auto& ar = attr_.regs;
  const uint8_t mode = ar[kAttrModeControl];
  const uint8_t plane_enable = ar[kAttrColorPlaneEnable] & 0x0F;
  const uint8_t select = ar[kAttrColorSelect];
  const uint8_t pel_mask = dac_.pel_mask;
  // A 4-bit colour through the palette to an 8-bit DAC index: bits 7-6 always from AR14
  // bits 3-2, bits 5-4 from AR14 bits 1-0 when AR10 bit 7 asks for it.
  for (int c = 0; c < 16; ++c) {
    uint8_t index = ar[c & plane_enable] & 0x3F;
    if (mode & kAttrP54Select) index = static_cast<uint8_t>((index & 0x0F) | (select & 3) << 4);
    index = static_cast<uint8_t>(index | (select & 0x0C) << 4);
    lut16_[c] = ToRgb(dac_.colors[index & pel_mask]);
  }
  // 256-colour pixels: each nibble passes the palette and the two low nibbles of the
  // results make the DAC index (an identity palette leaves the byte as it is).
  for (int p = 0; p < 256; ++p) {
    const uint8_t high = ar[(p >> 4) & plane_enable] & 0x0F;
    const uint8_t low = ar[p & plane_enable] & 0x0F;
    lut256_[p] = ToRgb(dac_.colors[(high << 4 | low) & pel_mask]);
  }
  overscan_rgb_ = ToRgb(dac_.colors[ar[kAttrOverscan] & pel_mask]);
  colors_dirty_ = false;
}

}  // namespace pc
