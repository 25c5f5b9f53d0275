// Linear bitmaps (rows of bytes, no gap between rows) onto the draw page in four passes,
// one per plane, so the map mask is written only four times per bitmap. Pass k draws
// bitmap columns k, k + 4, k + 8 ... of every row, which all lie in one plane.
#include <algorithm>
#include <array>

#include "modex/modex.h"
#include "modex/mx_ports.h"
#include "modex/mx_state.h"
#include "pc/access.h"

using namespace mx;

namespace {

template <bool kTransparent>
void DrawBitmapPasses(const uint8_t* Bitmap, uint16_t X, uint16_t Y, uint16_t Width,
                      uint16_t Height) {
  uint16_t start = MxPixelAddress(X, Y);
  uint8_t plane = X & 3;
  // The bitmap is addressed with 16-bit offsets from its start.
  uint16_t pass_source = 0;
  for (uint16_t k = 0; k < 4; ++k) {
    SetMapMask(static_cast<uint8_t>(1 << plane));
    const uint16_t pixels = static_cast<uint16_t>((Width >> 2) + (k < (Width & 3) ? 1 : 0));
    uint16_t row_source = pass_source;
    uint16_t row_dest = start;
    for (uint16_t row = 0; row < Height; ++row) {
      uint16_t source = row_source;
      uint16_t dest = row_dest;
      // The row's pixels of this plane, a run of byte writes (transparent ones skipped).
      for (uint16_t i = 0; i < pixels;) {
        std::array<uint8_t, 256> run;
        const uint16_t length = static_cast<uint16_t>(std::min<int>(pixels - i, run.size()));
        for (uint16_t j = 0; j < length; ++j) {
          run[j] = Bitmap[source];
          source = static_cast<uint16_t>(source + 4);
        }
        pc::VideoWriteRun(dest, run.data(), length, kTransparent);
        dest = static_cast<uint16_t>(dest + length);
        i = static_cast<uint16_t>(i + length);
      }
      row_source = static_cast<uint16_t>(row_source + Width);
      row_dest = static_cast<uint16_t>(row_dest + g_mx.BytesPerLine);
    }
    // The next pass draws the next bitmap column, one plane to the right; past plane 3 it
    // starts in the next byte column.
    if (++plane == 4) {
      plane = 0;
      start = static_cast<uint16_t>(start + 1);
    }
    pass_source = static_cast<uint16_t>(pass_source + 1);
  }
}

}  // namespace

void MxDrawBitmapTransparent(const uint8_t* Bitmap, uint16_t X, uint16_t Y, uint16_t Width,
                             uint16_t Height) {
  DrawBitmapPasses<true>(Bitmap, X, Y, Width, Height);
}

void MxDrawBitmap(const uint8_t* Bitmap, uint16_t X, uint16_t Y, uint16_t Width, uint16_t Height) {
  DrawBitmapPasses<false>(Bitmap, X, Y, Width, Height);
}
