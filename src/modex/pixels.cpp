// Single pixels of the draw page: a write enables the pixel's plane in the map mask, a
// read selects it in the graphics controller's read map.
#include "modex/modex.h"
#include "modex/mx_ports.h"
#include "modex/mx_state.h"
#include "pc/access.h"

using namespace mx;

void MxPutPixel(uint16_t X, uint16_t Y, uint8_t Color) {
  // The call, the address arithmetic and the plane mask shift, outside the bus accesses.
  pc::Compute(pc::CpuWork::kPixelCall);
  SetMapMask(static_cast<uint8_t>(1 << (X & 3)));
  pc::VideoWrite8(MxPixelAddress(X, Y), Color);
}

uint8_t MxGetPixel(uint16_t X, uint16_t Y) {
  pc::Compute(pc::CpuWork::kPixelCall);
  OutIndexed(kGcIndex, kGcReadMap, static_cast<uint8_t>(X & 3));
  return pc::VideoRead8(MxPixelAddress(X, Y));
}
