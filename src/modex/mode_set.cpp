// Setting a mode: argument checks, the register programming from BIOS mode 13h to an
// unchained mode, the layer's state and page layout, and clearing all of video memory.
#include "modex/mode_table.h"
#include "modex/modex.h"
#include "modex/mx_ports.h"
#include "modex/mx_state.h"
#include "pc/access.h"
#include "pc/services.h"

using namespace mx;

namespace {

constexpr uint32_t kPlaneBytes = 65536;
constexpr uint8_t kMemoryModeUnchained = 0x06;  // chain-4 and odd/even off, 256 KB present
constexpr uint8_t kSynchronousReset = 0x01;
constexpr uint8_t kResetDone = 0x03;
constexpr uint8_t kFontLow8x8 = 3;
constexpr uint8_t kFontHigh8x8 = 4;

// The checks run in this order and stop at the first that fails, before anything is
// touched. Width comes back rounded down to a multiple of 8.
bool AcceptMode(uint16_t Mode, uint16_t& Width, uint16_t Height, uint16_t Pages) {
  if (Mode >= kMxModeCount) return false;
  const MxModeRecord& record = MxModeTable[Mode];
  const uint8_t page_count = static_cast<uint8_t>(Pages);
  if (page_count < 1 || page_count > record.MaxPages) return false;
  Width = static_cast<uint16_t>(Width & ~7u);
  if (Width < record.VisibleWidth || Width > record.MaxWidth) return false;
  if (Height < record.VisibleHeight || Height > record.MaxHeight) return false;
  // Every page must fit in one 64 KB plane.
  return static_cast<uint32_t>(Width / 4) * page_count * Height <= kPlaneBytes;
}

void ProgramRegisters(const MxModeRecord& record) {
  pc::BiosSetVideoMode(0x13);
  OutIndexed(kSeqIndex, kSeqMemoryMode, kMemoryModeUnchained);
  // The clock select in misc changes only while the sequencer is held in reset.
  OutIndexed(kSeqIndex, kSeqReset, kSynchronousReset);
  pc::Out8(kMiscWrite, record.Misc);
  OutIndexed(kSeqIndex, kSeqReset, kResetDone);
  // CR00-CR07 take writes only while CR11 bit 7 is clear; the vertical list sets it again
  // after the horizontal registers have been written.
  pc::Out8(kCrtcIndex, kCrtcVerticalRetraceEnd);
  const uint8_t retrace_end = pc::In8(kCrtcData);
  pc::Out8(kCrtcData, static_cast<uint8_t>(retrace_end & ~kCrtcProtectBit));
  for (const MxCrtcPair* list : record.CrtcLists) {
    if (list == nullptr) break;
    for (const MxCrtcPair* pair = list; pair->Index != 0 || pair->Value != 0; ++pair) {
      OutIndexed(kCrtcIndex, pair->Index, pair->Value);
    }
  }
}

void SetUpState(const MxModeRecord& record, uint16_t Width, uint16_t Height, uint8_t Pages) {
  g_mx.ShownPage = 0;
  g_mx.DrawPage = 0;
  g_mx.ViewX = 0;
  g_mx.ViewY = 0;
  g_mx.ViewOffset = 0;
  g_mx.DrawAddress = 0;
  g_mx.PanLimitX = static_cast<uint16_t>(Width - record.VisibleWidth);
  g_mx.BytesPerLine = static_cast<uint16_t>(Width / 4);
  // The offset register counts in units of two bytes per line in byte mode.
  OutIndexed(kCrtcIndex, kCrtcOffset, static_cast<uint8_t>(Width / 8));
  g_mx.PanLimitY = static_cast<uint16_t>(Height - record.VisibleHeight);
  g_mx.PageSize = static_cast<uint16_t>(g_mx.BytesPerLine * Height);
  g_mx.PageCount = Pages;
  g_mx.PageOffset.fill(0);
  for (uint16_t i = 0; i < Pages; ++i) {
    g_mx.PageOffset[i] = static_cast<uint16_t>(i * g_mx.PageSize);
  }
}

}  // namespace

bool MxSetMode(uint16_t Mode, uint16_t Width, uint16_t Height, uint16_t Pages) {
  if (!AcceptMode(Mode, Width, Height, Pages)) return false;
  const MxModeRecord& record = MxModeTable[Mode];
  ProgramRegisters(record);
  SetUpState(record, Width, Height, static_cast<uint8_t>(Pages));
  // With all four planes enabled, 32,768 word stores clear all 256 KB.
  SetMapMask(kAllPlanes);
  pc::VideoFill16(0, 0, kPlaneBytes / 2);
  g_mx.LowFont = pc::BiosGetFontPointer(kFontLow8x8);
  g_mx.HighFont = pc::BiosGetFontPointer(kFontHigh8x8);
  return true;
}

bool MxSetModeDefault(uint16_t Mode) {
  if (Mode >= kMxModeCount) return false;
  const MxModeRecord& record = MxModeTable[Mode];
  return MxSetMode(Mode, record.VisibleWidth, record.VisibleHeight, record.MaxPages);
}

void MxClearPage(uint8_t Color) {
  SetMapMask(kAllPlanes);
  // PageSize is even because the width is a multiple of 8. A single page of exactly 64 KB
  // wraps PageSize to 0; it still means the whole plane.
  const uint32_t page_bytes =
      g_mx.PageSize != 0 || g_mx.PageCount == 0 ? g_mx.PageSize : kPlaneBytes;
  pc::VideoFill16(g_mx.DrawAddress, static_cast<uint16_t>(Color << 8 | Color), page_bytes / 2);
}
