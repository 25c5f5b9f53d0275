// Single pixels of the draw page: a write enables the pixel's plane in the map mask, a
// read selects it in the graphics controller's read map.
#include "modex/modex.h"
#include "modex/mx_ports.h"
#include "modex/mx_state.h"
#include "pc/access.h"

using namespace mx;

// The call, the address arithmetic and the plane mask shift (CPU work outside the bus
// accesses), the map mask or read map as one OUT DX,AX, then the byte: one bus call for the
// three.
void MxPutPixel(uint16_t X, uint16_t Y, uint8_t Color) {
  pc::ComputeOut16VideoWrite8(pc::CpuWork::kPixelCall, kSeqIndex,
                              IndexedValue(kSeqMapMask, static_cast<uint8_t>(1 << (X & 3))),
                              MxPixelAddress(X, Y), Color);
}

// Count pixels of row Y from column X on, each drawn as MxPutPixel draws it unless it is the
// transparent colour: one bus call for the row.
void MxPutPixelRow(uint16_t X, uint16_t Y, const uint8_t* Colors, uint16_t Count,
                   uint8_t Transparent) {
  const uint16_t RowAddress = static_cast<uint16_t>(g_mx.DrawAddress + Y * g_mx.BytesPerLine);
  pc::ComputeOut16VideoWrite8Row(pc::CpuWork::kPixelCall, kSeqIndex, kSeqMapMask, RowAddress, X,
                                 Colors, Count, Transparent);
}

uint8_t MxGetPixel(uint16_t X, uint16_t Y) {
  return pc::ComputeOut16VideoRead8(pc::CpuWork::kPixelCall, kGcIndex,
                                    IndexedValue(kGcReadMap, static_cast<uint8_t>(X & 3)),
                                    MxPixelAddress(X, Y));
}
