// The VGA ports and register indices the layer programs, by their hardware names, and the
// small register-write helpers every operation uses.
#pragma once

#include <cstdint>

#include "pc/access.h"

namespace mx {

constexpr uint16_t kAttrIndexData = 0x3C0;  // index and data alternate on writes
constexpr uint16_t kMiscWrite = 0x3C2;
constexpr uint16_t kSeqIndex = 0x3C4;
constexpr uint16_t kSeqData = 0x3C5;
constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kGcIndex = 0x3CE;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kInputStatus1 = 0x3DA;

constexpr uint8_t kSeqReset = 0x00;
constexpr uint8_t kSeqMapMask = 0x02;
constexpr uint8_t kSeqMemoryMode = 0x04;
constexpr uint8_t kGcReadMap = 0x04;
constexpr uint8_t kGcBitMask = 0x08;
constexpr uint8_t kCrtcStartHigh = 0x0C;
constexpr uint8_t kCrtcStartLow = 0x0D;
constexpr uint8_t kCrtcVerticalRetraceEnd = 0x11;
constexpr uint8_t kCrtcOffset = 0x13;
constexpr uint8_t kAttrPanning = 0x33;  // index 13h with bit 5 set: the display stays on

constexpr uint8_t kCrtcProtectBit = 0x80;      // CR11 bit 7 write-protects CR00-CR07
constexpr uint8_t kVerticalRetraceBit = 0x08;  // input status 1 bit 3
constexpr uint8_t kAllPlanes = 0x0F;

// The word of a 16-bit OUT to an index port: the index in the low byte, the data in the high.
constexpr uint16_t IndexedValue(uint8_t index, uint8_t value) {
  return static_cast<uint16_t>(value << 8 | index);
}
// A 16-bit OUT to an index port: index and data in one instruction.
inline void OutIndexed(uint16_t index_port, uint8_t index, uint8_t value) {
  pc::Out16(index_port, IndexedValue(index, value));
}
inline void SetMapMask(uint8_t mask) {
  OutIndexed(kSeqIndex, kSeqMapMask, mask);
}
inline void SetBitMask(uint8_t mask) {
  OutIndexed(kGcIndex, kGcBitMask, mask);
}

}  // namespace mx
