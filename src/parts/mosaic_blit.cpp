// MosaicBlit: one MxFillRect per block, block rows outer; the squares that reach past the
// right or bottom edge of the 320 x 200 page are cut there, since the layer clips nothing
// and a rectangle past the edge would wrap into the next row or page.
#include "parts/mosaic_blit.h"

#include <algorithm>

#include "modex/modex.h"
#include "parts/scaled_blit.h"

namespace {

constexpr int32_t kLastColumn = 319;
constexpr int32_t kLastRow = 199;

}  // namespace

bool MosaicSquareFor(int16_t bw, int16_t bh, int16_t width, int16_t height, int16_t i, int16_t j,
                     MosaicSquare& square) {
  const int32_t SourceX = j * bw;
  const int32_t SourceY = i * bh;
  if (SourceX >= width || SourceY >= height) return false;
  const int32_t X1 = 2 * SourceX;
  const int32_t Y1 = 2 * SourceY;
  if (X1 > kLastColumn || Y1 > kLastRow) return false;
  square.X1 = static_cast<uint16_t>(X1);
  square.Y1 = static_cast<uint16_t>(Y1);
  square.X2 = static_cast<uint16_t>(std::min<int32_t>(2 * (j + 1) * bw - 1, kLastColumn));
  square.Y2 = static_cast<uint16_t>(std::min<int32_t>(2 * (i + 1) * bh - 1, kLastRow));
  square.Source = SourceY * kHalfPictureStride + SourceX;
  return true;
}

void MosaicBlit(int16_t bw, int16_t bh, int16_t width, int16_t height, const uint8_t* image) {
  const int16_t Rows = static_cast<int16_t>(height / bh);
  const int16_t Columns = static_cast<int16_t>(width / bw);
  MosaicSquare Square;
  for (int16_t i = 0; i <= Rows; ++i) {
    for (int16_t j = 0; j <= Columns; ++j) {
      if (!MosaicSquareFor(bw, bh, width, height, i, j, Square)) continue;
      MxFillRect(Square.X1, Square.Y1, Square.X2, Square.Y2, image[Square.Source]);
    }
  }
}
