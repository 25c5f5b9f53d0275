// MosaicBlit: a byte image of row stride 160 drawn at twice its size as squares of one
// colour each, the top-left source pixel of every bw x bh block.
#pragma once

#include <cstdint>

// One square of a mosaic pass: its corners on the 320 x 200 page (both included, already
// cut at the page edge) and the image offset of the colour it takes.
struct MosaicSquare {
  uint16_t X1 = 0;
  uint16_t Y1 = 0;
  uint16_t X2 = 0;
  uint16_t Y2 = 0;
  int32_t Source = 0;
};

// Block (i, j) of a pass with blocks of bw x bh over a width x height image: false when
// its source pixel lies outside the image or the square lies wholly off the page.
bool MosaicSquareFor(int16_t bw, int16_t bh, int16_t width, int16_t height, int16_t i, int16_t j,
                     MosaicSquare& square);

// Fills the draw page with block rows i = 0 .. height div bh and block columns
// j = 0 .. width div bw, each a 2bw x 2bh square.
void MosaicBlit(int16_t bw, int16_t bh, int16_t width, int16_t height, const uint8_t* image);
