// Page and rectangle copies through the VGA latches: with the bit mask at 00h a byte read
// loads all four planes into the latches and a byte write stores the latches into every
// plane the map mask enables, so one read and one write move four pixels.
//
// MxCopyRect's order (left edge column, right edge column, then the middle block row by
// row from the top, each row left to right) decides the result when source and
// destination overlap on one page; scrolling effects rely on it.
#include "modex/modex.h"
#include "modex/mx_ports.h"
#include "modex/mx_state.h"
#include "pc/access.h"

using namespace mx;

namespace {

inline void LatchCopy(uint16_t source, uint16_t dest) {
  pc::VideoRead8(source);
  // The value written is ignored while the bit mask is 00h; the latches are stored.
  pc::VideoWrite8(dest, 0);
}

// One byte column of rows rows, top to bottom, under the current map mask.
void LatchCopyColumn(uint16_t source, uint16_t dest, uint16_t rows) {
  for (uint16_t row = 0; row < rows; ++row) {
    LatchCopy(source, dest);
    source = static_cast<uint16_t>(source + g_mx.BytesPerLine);
    dest = static_cast<uint16_t>(dest + g_mx.BytesPerLine);
  }
}

}  // namespace

void MxCopyPage(uint16_t Source, uint16_t Dest) {
  if (Source >= g_mx.PageCount || Dest >= g_mx.PageCount || Source == Dest) return;
  SetBitMask(0x00);
  SetMapMask(kAllPlanes);
  // One rep movsb over the page: the byte each write carries is ignored, the latches go.
  pc::VideoCopy8(g_mx.PageOffset[Source], g_mx.PageOffset[Dest], g_mx.PageSize);
  SetBitMask(0xFF);
}

void MxCopyRect(uint16_t SourcePage, uint16_t X1, uint16_t Y1, uint16_t X2, uint16_t Y2,
                uint16_t DestPage, uint16_t DestX, uint16_t DestY) {
  // The latches carry whole byte columns, so both sides must start in the same plane.
  if (SourcePage >= g_mx.PageCount || DestPage >= g_mx.PageCount || (X1 & 3) != (DestX & 3)) {
    return;
  }
  // The sequencer index stays at the map mask; each mask change is one data-port write.
  pc::Out8(kSeqIndex, kSeqMapMask);
  SetBitMask(0x00);
  const uint16_t rows = static_cast<uint16_t>(Y2 - Y1 + 1);
  uint16_t columns = static_cast<uint16_t>((X2 >> 2) - (X1 >> 2) + 1);
  uint16_t source =
      static_cast<uint16_t>(g_mx.PageOffset[SourcePage] + Y1 * g_mx.BytesPerLine + (X1 >> 2));
  uint16_t dest =
      static_cast<uint16_t>(g_mx.PageOffset[DestPage] + DestY * g_mx.BytesPerLine + (DestX >> 2));

  if (columns == 1) {
    pc::Out8(kSeqData, kMxLeftMask[X1 & 3] & kMxRightMask[X2 & 3]);
    LatchCopyColumn(source, dest, rows);
    SetBitMask(0xFF);
    return;
  }
  if ((X1 & 3) != 0) {
    pc::Out8(kSeqData, kMxLeftMask[X1 & 3]);
    LatchCopyColumn(source, dest, rows);
    source = static_cast<uint16_t>(source + 1);
    dest = static_cast<uint16_t>(dest + 1);
    --columns;
  }
  if ((X2 & 3) != 3) {
    pc::Out8(kSeqData, kMxRightMask[X2 & 3]);
    --columns;
    LatchCopyColumn(static_cast<uint16_t>(source + columns), static_cast<uint16_t>(dest + columns),
                    rows);
  }
  if (columns > 0) {
    pc::Out8(kSeqData, kAllPlanes);
    const uint16_t stride = g_mx.BytesPerLine;
    for (uint16_t row = 0; row < rows; ++row) {
      // Each row is one rep movsb, left to right.
      pc::VideoCopy8(source, dest, columns);
      source = static_cast<uint16_t>(source + stride);
      dest = static_cast<uint16_t>(dest + stride);
    }
  }
  SetBitMask(0xFF);
}
