// The VGA ports the BIOS programs, by their hardware names.
#pragma once

#include <cstdint>

namespace pc::bios_ports {

constexpr uint16_t kAttrIndexData = 0x3C0;  // index and data alternate on writes
constexpr uint16_t kMiscWrite = 0x3C2;
constexpr uint16_t kSeqIndex = 0x3C4;
constexpr uint16_t kSeqData = 0x3C5;
constexpr uint16_t kDacPelMask = 0x3C6;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kGcIndex = 0x3CE;
constexpr uint16_t kGcData = 0x3CF;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kInputStatus1 = 0x3DA;  // a read resets the attribute flip-flop

constexpr uint8_t kSeqReset = 0x00;
constexpr uint8_t kSeqClockingMode = 0x01;
constexpr uint8_t kSeqScreenOff = 0x20;  // clocking mode bit 5: no video, memory free to the CPU
constexpr uint8_t kSeqMapMask = 0x02;
constexpr uint8_t kSeqMemoryMode = 0x04;
constexpr uint8_t kSeqChain4 = 0x08;  // memory mode bit 3
constexpr uint8_t kGcReadMap = 0x04;
constexpr uint8_t kGcMode = 0x05;
constexpr uint8_t kGcMisc = 0x06;
constexpr uint8_t kCrtcCursorLocationHigh = 0x0E;
constexpr uint8_t kCrtcCursorLocationLow = 0x0F;
constexpr uint8_t kCrtcVerticalRetraceEnd = 0x11;
constexpr uint8_t kCrtcProtectBit = 0x80;
constexpr uint8_t kAttrPaletteAddressSource = 0x20;  // set: the display runs from the palette

}  // namespace pc::bios_ports
