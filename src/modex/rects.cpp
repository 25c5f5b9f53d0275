// Filled rectangles: each partial edge byte column top to bottom under one mask, then the
// full byte columns row by row under mask 0Fh, four pixels per byte stored.
#include <utility>

#include "modex/modex.h"
#include "modex/mx_ports.h"
#include "modex/mx_state.h"
#include "pc/access.h"

using namespace mx;

namespace {

// One byte of each of rows rows, from address downwards, under the current mask.
void StoreColumn(uint16_t address, uint16_t rows, uint8_t Color) {
  for (uint16_t row = 0; row < rows; ++row) {
    pc::VideoWrite8(address, Color);
    address = static_cast<uint16_t>(address + g_mx.BytesPerLine);
  }
}

}  // namespace

void MxFillRect(uint16_t X1, uint16_t Y1, uint16_t X2, uint16_t Y2, uint8_t Color) {
  // The sequencer index stays at the map mask; each mask change is one data-port write.
  pc::Out8(kSeqIndex, kSeqMapMask);
  if (Y1 > Y2) std::swap(Y1, Y2);
  if (X1 > X2) std::swap(X1, X2);
  const uint16_t rows = static_cast<uint16_t>(Y2 - Y1 + 1);
  uint16_t address = MxPixelAddress(X1, Y1);

  if ((X1 >> 2) == (X2 >> 2)) {
    pc::Out8(kSeqData, kMxLeftMask[X1 & 3] & kMxRightMask[X2 & 3]);
    StoreColumn(address, rows, Color);
    return;
  }
  uint16_t columns = static_cast<uint16_t>((X2 >> 2) - (X1 >> 2) + 1);
  if ((X1 & 3) != 0) {
    pc::Out8(kSeqData, kMxLeftMask[X1 & 3]);
    StoreColumn(address, rows, Color);
    address = static_cast<uint16_t>(address + 1);
    --columns;
  }
  // When X2 mod 4 = 3 the rightmost byte column is full and stays in the middle block.
  if ((X2 & 3) != 3) {
    pc::Out8(kSeqData, kMxRightMask[X2 & 3]);
    StoreColumn(static_cast<uint16_t>(address + columns - 1), rows, Color);
    --columns;
    if (columns == 0) return;
  }
  pc::Out8(kSeqData, kAllPlanes);
  const uint16_t skip = static_cast<uint16_t>(g_mx.BytesPerLine - columns);
  for (uint16_t row = 0; row < rows; ++row) {
    for (uint16_t column = 0; column < columns; ++column) {
      pc::VideoWrite8(address, Color);
      address = static_cast<uint16_t>(address + 1);
    }
    address = static_cast<uint16_t>(address + skip);
  }
}
