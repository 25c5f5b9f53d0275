// ScaledBlit: a block of the draw page filled pixel by pixel from a window of a byte image
// of row stride 160, stretched or shrunk by two real scales worked out once per block.
#pragma once

#include <cstdint>

// Row stride of the half-size pictures ScaledBlit and MosaicBlit sample.
constexpr int kHalfPictureStride = 160;

// Draws (W + 1) x (H + 1) pixels at (X0, Y0) from columns SX..SX + SW and rows SY..SY + SH
// of image; nothing when W or H is negative. Every sampled byte must lie inside image.
void ScaledBlit(int16_t W, int16_t H, int16_t X0, int16_t Y0, int16_t SW, int16_t SH, int16_t SX,
                int16_t SY, const uint8_t* image);

// The scale of one axis: destination span over source span.
double ScaledBlitScale(int16_t Dest, int16_t Source);
// The source step of destination step Index under Scale: Index / Scale to the nearest
// whole number, halves to the even neighbour.
int16_t ScaledBlitSourceStep(int16_t Index, double Scale);
