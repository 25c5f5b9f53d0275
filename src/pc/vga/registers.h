// The VGA's ports and register indices by their hardware names, and the sizes of its
// register files and memory.
#pragma once

#include <cstdint>

namespace pc::vga {

// Ports. The CRTC and input status 1 sit at 3Dxh with misc bit 0 set, at 3Bxh without.
constexpr uint16_t kPortCrtcIndexMono = 0x3B4;
constexpr uint16_t kPortCrtcDataMono = 0x3B5;
constexpr uint16_t kPortInputStatus1Mono = 0x3BA;  // write: feature control
constexpr uint16_t kPortAttrIndexData = 0x3C0;
constexpr uint16_t kPortAttrDataRead = 0x3C1;
constexpr uint16_t kPortMiscWrite = 0x3C2;  // read: input status 0
constexpr uint16_t kPortVgaEnable = 0x3C3;
constexpr uint16_t kPortSeqIndex = 0x3C4;
constexpr uint16_t kPortSeqData = 0x3C5;
constexpr uint16_t kPortDacPelMask = 0x3C6;
constexpr uint16_t kPortDacReadIndex = 0x3C7;  // read: DAC state
constexpr uint16_t kPortDacWriteIndex = 0x3C8;
constexpr uint16_t kPortDacData = 0x3C9;
constexpr uint16_t kPortFeatureRead = 0x3CA;
constexpr uint16_t kPortMiscRead = 0x3CC;
constexpr uint16_t kPortGcIndex = 0x3CE;
constexpr uint16_t kPortGcData = 0x3CF;
constexpr uint16_t kPortCrtcIndexColor = 0x3D4;
constexpr uint16_t kPortCrtcDataColor = 0x3D5;
constexpr uint16_t kPortInputStatus1Color = 0x3DA;  // write: feature control

// Misc output bits.
constexpr uint8_t kMiscCrtcAt3Dx = 0x01;
constexpr uint8_t kMiscRamEnable = 0x02;

// Sequencer.
constexpr int kSeqCount = 8;
constexpr uint8_t kSeqReset = 0x00;
constexpr uint8_t kSeqClockingMode = 0x01;
constexpr uint8_t kSeqMapMask = 0x02;
constexpr uint8_t kSeqCharMapSelect = 0x03;
constexpr uint8_t kSeqMemoryMode = 0x04;
constexpr uint8_t kSeqClock8Dot = 0x01;    // SR1: 8-dot characters (9 when clear)
constexpr uint8_t kSeqClockHalved = 0x08;  // SR1: dot clock divided by 2
constexpr uint8_t kSeqScreenOff = 0x20;    // SR1
constexpr uint8_t kSeqOddEvenOff = 0x04;   // SR4: odd/even addressing disabled
constexpr uint8_t kSeqChain4 = 0x08;       // SR4

// Graphics controller.
constexpr int kGcCount = 16;
constexpr uint8_t kGcSetReset = 0x00;
constexpr uint8_t kGcEnableSetReset = 0x01;
constexpr uint8_t kGcColorCompare = 0x02;
constexpr uint8_t kGcDataRotate = 0x03;
constexpr uint8_t kGcReadMapSelect = 0x04;
constexpr uint8_t kGcMode = 0x05;
constexpr uint8_t kGcMisc = 0x06;
constexpr uint8_t kGcColorDontCare = 0x07;
constexpr uint8_t kGcBitMask = 0x08;
constexpr uint8_t kGcModeReadCompare = 0x08;  // GR5: read mode 1
constexpr uint8_t kGcModeHostOddEven = 0x10;  // GR5

// CRT controller.
constexpr int kCrtcCount = 64;
constexpr uint8_t kCrtcHorizontalTotal = 0x00;
constexpr uint8_t kCrtcHorizontalDisplayEnd = 0x01;
constexpr uint8_t kCrtcVerticalTotal = 0x06;
constexpr uint8_t kCrtcOverflow = 0x07;
constexpr uint8_t kCrtcPresetRowScan = 0x08;
constexpr uint8_t kCrtcMaxScanLine = 0x09;
constexpr uint8_t kCrtcCursorStart = 0x0A;
constexpr uint8_t kCrtcCursorEnd = 0x0B;
constexpr uint8_t kCrtcStartHigh = 0x0C;
constexpr uint8_t kCrtcStartLow = 0x0D;
constexpr uint8_t kCrtcCursorHigh = 0x0E;
constexpr uint8_t kCrtcCursorLow = 0x0F;
constexpr uint8_t kCrtcVerticalRetraceStart = 0x10;
constexpr uint8_t kCrtcVerticalRetraceEnd = 0x11;
constexpr uint8_t kCrtcVerticalDisplayEnd = 0x12;
constexpr uint8_t kCrtcOffset = 0x13;
constexpr uint8_t kCrtcUnderline = 0x14;
constexpr uint8_t kCrtcModeControl = 0x17;
constexpr uint8_t kCrtcLineCompare = 0x18;
constexpr uint8_t kCrtcProtect = 0x80;      // CR11: CR00-CR07 read-only
constexpr uint8_t kCrtcOverflowLc8 = 0x10;  // CR07: line compare bit 8, never protected
constexpr uint8_t kCrtcDoubleScan = 0x80;   // CR09
constexpr uint8_t kCrtcDwordMode = 0x40;    // CR14
constexpr uint8_t kCrtcCountBy4 = 0x20;     // CR14
constexpr uint8_t kCrtcByteMode = 0x40;     // CR17 (word mode when clear)
constexpr uint8_t kCrtcAddressWrap = 0x20;  // CR17: MA15 (not MA13) into word-mode bit 0
constexpr uint8_t kCrtcCountBy2 = 0x08;     // CR17

// Attribute controller.
constexpr int kAttrCount = 0x15;
constexpr uint8_t kAttrModeControl = 0x10;
constexpr uint8_t kAttrOverscan = 0x11;
constexpr uint8_t kAttrColorPlaneEnable = 0x12;
constexpr uint8_t kAttrPixelPanning = 0x13;
constexpr uint8_t kAttrColorSelect = 0x14;
constexpr uint8_t kAttrGraphics = 0x01;       // AR10
constexpr uint8_t kAttrLineGraphics = 0x04;   // AR10: 9th column repeats C0h-DFh
constexpr uint8_t kAttrBlink = 0x08;          // AR10
constexpr uint8_t kAttrPanCompat = 0x20;      // AR10: no panning below the split
constexpr uint8_t kAttr256Color = 0x40;       // AR10
constexpr uint8_t kAttrP54Select = 0x80;      // AR10: colour bits 5-4 from AR14
constexpr uint8_t kAttrPaletteSource = 0x20;  // index bit 5

// Memory.
constexpr int kPlaneCount = 4;
constexpr int kPlaneSize = 65536;
// Bit n of a 4-bit value to a full byte in byte n of a word: a colour across the planes,
// or a plane mask in the interleaved plane layout.
// Copies of the four bits at shifts 0, 7, 14 and 21 never overlap, so the product carries
// nothing and bit n lands on bit 8n; then each such bit fills its byte. It runs on every
// map mask write, before nearly every Mode-X pixel.
constexpr uint32_t ExpandPlanes(uint8_t bits) {
  return ((uint32_t{bits} & 0x0F) * 0x00204081u & 0x01010101u) * 0xFFu;
}
static_assert([] {
  for (uint32_t bits = 0; bits < 256; ++bits) {
    const uint32_t expected = ((bits & 1) ? 0x000000FFu : 0) | ((bits & 2) ? 0x0000FF00u : 0) |
                              ((bits & 4) ? 0x00FF0000u : 0) | ((bits & 8) ? 0xFF000000u : 0);
    if (ExpandPlanes(static_cast<uint8_t>(bits)) != expected) return false;
  }
  return true;
}());

// The widest scanline the registers can describe: 256 character clocks of 9 dots.
constexpr int kMaxLinePixels = 256 * 9;

}  // namespace pc::vga
