// ScaledBlit: the scales are reals, each destination pixel takes the source pixel nearest
// to its position divided by the scale; rows outer, columns inner, one MxPutPixel each.
#include "parts/scaled_blit.h"

#include <cmath>

#include "modex/modex.h"

double ScaledBlitScale(int16_t Dest, int16_t Source) {
  return static_cast<double>(Dest) / static_cast<double>(Source);
}

int16_t ScaledBlitSourceStep(int16_t Index, double Scale) {
  // nearbyint rounds halves to even under the default rounding mode.
  return static_cast<int16_t>(std::nearbyint(static_cast<double>(Index) / Scale));
}

void ScaledBlit(int16_t W, int16_t H, int16_t X0, int16_t Y0, int16_t SW, int16_t SH, int16_t SX,
                int16_t SY, const uint8_t* image) {
  const double kx = ScaledBlitScale(W, SW);
  const double ky = ScaledBlitScale(H, SH);
  for (int16_t i = 0; i <= H; ++i) {
    const int32_t u = ScaledBlitSourceStep(i, ky);
    const uint8_t* Row = image + (SY + u) * kHalfPictureStride + SX;
    const uint16_t Y = static_cast<uint16_t>(Y0 + i);
    for (int16_t j = 0; j <= W; ++j) {
      const int32_t r = ScaledBlitSourceStep(j, kx);
      MxPutPixel(static_cast<uint16_t>(X0 + j), Y, Row[r]);
    }
  }
}
