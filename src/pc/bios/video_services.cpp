// INT 10h mode set, cursor position and font pointers. A mode set programs every register
// through the machine's ports, so it costs the time those OUTs cost on the PC.
#include <cstddef>

#include "pc/bios/bios.h"
#include "pc/bios/default_palettes.h"
#include "pc/bios/rom_fonts.h"
#include "pc/bios/vga_ports.h"
#include "pc/bios/video_modes.h"
#include "pc/machine.h"

namespace pc {

using namespace bios_ports;

namespace {

constexpr uint8_t kKeepMemoryBit = 0x80;
constexpr int kFontBytesPerCharacter = 32;  // plane 2 reserves 32 rows per character

}  // namespace

void Bios::SetVideoMode(uint8_t mode) {
  const uint8_t number = mode & static_cast<uint8_t>(~kKeepMemoryBit);
  const VideoModeRegisters* registers = FindVideoMode(number);
  if (registers == nullptr) return;
  // The screen stays off (sequencer clocking mode bit 5) from the first register written
  // until the palette, the memory and the font are in place, so no frame shows the old
  // memory through the new mode or a half-cleared screen.
  machine_.Out8(kSeqIndex, kSeqClockingMode);
  machine_.Out8(kSeqData, static_cast<uint8_t>(machine_.In8(kSeqData) | kSeqScreenOff));
  ProgramRegisters(number);
  LoadPalette(number);
  if ((mode & kKeepMemoryBit) == 0) ClearVideoMemory(number);
  data_.video_mode = number;
  data_.columns = registers->columns;
  data_.rows = registers->rows;
  if (text_mode()) LoadTextFont();
  SetCursor(0, 0);
  machine_.Out8(kSeqIndex, kSeqClockingMode);
  machine_.Out8(kSeqData, registers->sequencer[kSeqClockingMode]);
}

void Bios::ProgramRegisters(uint8_t mode) {
  const VideoModeRegisters& r = *FindVideoMode(mode);
  // The sequencer is held in synchronous reset while the clock select in misc changes.
  machine_.Out8(kSeqIndex, kSeqReset);
  machine_.Out8(kSeqData, 0x01);
  for (uint8_t i = 1; i < r.sequencer.size(); ++i) {
    machine_.Out8(kSeqIndex, i);
    const bool clocking = i == kSeqClockingMode;
    machine_.Out8(kSeqData,
                  clocking ? static_cast<uint8_t>(r.sequencer[i] | kSeqScreenOff) : r.sequencer[i]);
  }
  machine_.Out8(kMiscWrite, r.misc);
  machine_.Out8(kSeqIndex, kSeqReset);
  machine_.Out8(kSeqData, r.sequencer[0]);

  // CR00-CR07 are write-protected while CR11 bit 7 is set: clear it before the table.
  machine_.Out8(kCrtcIndex, kCrtcVerticalRetraceEnd);
  machine_.Out8(kCrtcData,
                static_cast<uint8_t>(r.crtc[kCrtcVerticalRetraceEnd] & ~kCrtcProtectBit));
  for (uint8_t i = 0; i < r.crtc.size(); ++i) {
    machine_.Out8(kCrtcIndex, i);
    machine_.Out8(kCrtcData, r.crtc[i]);
  }

  for (uint8_t i = 0; i < r.graphics.size(); ++i) {
    machine_.Out8(kGcIndex, i);
    machine_.Out8(kGcData, r.graphics[i]);
  }

  // Writing indices with bit 5 clear blanks the display while the palette changes; the
  // final index 20h hands the display back to the palette.
  machine_.In8(kInputStatus1);
  for (uint8_t i = 0; i < r.attribute.size(); ++i) {
    machine_.Out8(kAttrIndexData, i);
    machine_.Out8(kAttrIndexData, r.attribute[i]);
  }
  machine_.Out8(kAttrIndexData, kAttrPaletteAddressSource);
}

void Bios::LoadPalette(uint8_t mode) {
  machine_.Out8(kDacPelMask, 0xFF);
  const Palette palette = DefaultPalette(mode);
  machine_.Out8(kDacWriteIndex, 0);
  for (const DacColor& color : palette) {
    machine_.Out8(kDacData, color.r);
    machine_.Out8(kDacData, color.g);
    machine_.Out8(kDacData, color.b);
  }
}

void Bios::ClearVideoMemory(uint8_t mode) {
  if (mode == 0x13) {
    // All 256 KB, not only the bytes the chain-4 window reaches: planar addressing with
    // every plane enabled for the clear, then chain-4 again. A program that turns chain-4
    // off afterwards finds every plane black.
    const VideoModeRegisters& r = *FindVideoMode(mode);
    machine_.Out8(kSeqIndex, kSeqMemoryMode);
    machine_.Out8(kSeqData, static_cast<uint8_t>(r.sequencer[kSeqMemoryMode] & ~kSeqChain4));
    machine_.FillMemory16(kGraphicsMemory, 0x0000, 0x8000);
    machine_.Out8(kSeqData, r.sequencer[kSeqMemoryMode]);
  } else {
    // The 32 KB text window: spaces in light grey on black.
    machine_.FillMemory16(kTextMemory, 0x0720, 0x4000);
  }
}

void Bios::LoadTextFont() {
  // Plane 2 alone, addressed sequentially at A0000, then back to odd/even text addressing.
  const VideoModeRegisters& r = *FindVideoMode(data_.video_mode);
  machine_.Out8(kSeqIndex, kSeqMapMask);
  machine_.Out8(kSeqData, 0x04);
  machine_.Out8(kSeqIndex, kSeqMemoryMode);
  machine_.Out8(kSeqData, 0x07);
  machine_.Out8(kGcIndex, kGcReadMap);
  machine_.Out8(kGcData, 0x02);
  machine_.Out8(kGcIndex, kGcMode);
  machine_.Out8(kGcData, 0x00);
  machine_.Out8(kGcIndex, kGcMisc);
  machine_.Out8(kGcData, 0x04);
  for (int character = 0; character < 256; ++character) {
    const uint32_t base =
        kGraphicsMemory + static_cast<uint32_t>(character) * kFontBytesPerCharacter;
    for (int row = 0; row < kRomFont8x16Height; ++row) {
      machine_.WriteMemory8(base + static_cast<uint32_t>(row),
                            kRomFont8x16[character * kRomFont8x16Height + row]);
    }
  }
  machine_.Out8(kSeqIndex, kSeqMapMask);
  machine_.Out8(kSeqData, r.sequencer[kSeqMapMask]);
  machine_.Out8(kSeqIndex, kSeqMemoryMode);
  machine_.Out8(kSeqData, r.sequencer[kSeqMemoryMode]);
  machine_.Out8(kGcIndex, kGcReadMap);
  machine_.Out8(kGcData, r.graphics[kGcReadMap]);
  machine_.Out8(kGcIndex, kGcMode);
  machine_.Out8(kGcData, r.graphics[kGcMode]);
  machine_.Out8(kGcIndex, kGcMisc);
  machine_.Out8(kGcData, r.graphics[kGcMisc]);
}

void Bios::SetCursor(uint8_t row, uint8_t column) {
  data_.cursor_row = row;
  data_.cursor_column = column;
  if (!text_mode()) return;
  // The CRTC counts the cursor location in character cells from the start of memory.
  const uint16_t cell = static_cast<uint16_t>(row * data_.columns + column);
  machine_.Out8(kCrtcIndex, kCrtcCursorLocationHigh);
  machine_.Out8(kCrtcData, static_cast<uint8_t>(cell >> 8));
  machine_.Out8(kCrtcIndex, kCrtcCursorLocationLow);
  machine_.Out8(kCrtcData, static_cast<uint8_t>(cell));
}

const uint8_t* Bios::FontPointer(uint8_t bh) const {
  constexpr size_t kHalfFont = 128 * kRomFont8x8Height;
  if (bh == 3) return kRomFont8x8;
  if (bh == 4) return kRomFont8x8 + kHalfFont;
  return nullptr;
}

}  // namespace pc
