// The layer's module state, one instance for the whole program, and the constant tables
// the drawing operations share (edge plane masks, nibble reversal).
#pragma once

#include <array>
#include <cstdint>

constexpr int kMxMaxPages = 4;  // the largest MaxPages of any mode

struct MxState {
  uint16_t BytesPerLine = 0;  // virtual width / 4
  uint16_t PageSize = 0;      // BytesPerLine x virtual height
  uint16_t PageCount = 0;
  std::array<uint16_t, kMxMaxPages> PageOffset{};
  uint16_t DrawPage = 0;
  uint16_t DrawAddress = 0;  // offset of the draw page in segment A000
  uint16_t ShownPage = 0;
  uint16_t ViewX = 0;
  uint16_t ViewY = 0;
  uint16_t ViewOffset = 0;            // ViewY x BytesPerLine + ViewX / 4
  uint16_t PanLimitX = 0;             // largest ViewX accepted
  uint16_t PanLimitY = 0;             // largest ViewY accepted
  const uint8_t* LowFont = nullptr;   // 8x8 glyphs of characters 0-127
  const uint8_t* HighFont = nullptr;  // 8x8 glyphs of characters 128-255
};

extern MxState g_mx;

// Back to the state before any mode set (for tests and a fresh program run).
void MxResetState();

// Plane masks for partial byte columns: the left edge keeps planes x mod 4 to 3, the right
// edge planes 0 to x mod 4.
constexpr std::array<uint8_t, 4> kMxLeftMask = {0x0F, 0x0E, 0x0C, 0x08};
constexpr std::array<uint8_t, 4> kMxRightMask = {0x01, 0x03, 0x07, 0x0F};

// n with its four bits reversed: four glyph bits, leftmost pixel in the highest bit,
// become a plane mask with the leftmost pixel in the lowest plane.
constexpr std::array<uint8_t, 16> kMxNibbleReverse = {
    0x00, 0x08, 0x04, 0x0C, 0x02, 0x0A, 0x06, 0x0E, 0x01, 0x09, 0x05, 0x0D, 0x03, 0x0B, 0x07, 0x0F};

// The offset of pixel (X, Y) of the draw page, wrapped to the 64 KB window.
inline uint16_t MxPixelAddress(uint16_t X, uint16_t Y) {
  return static_cast<uint16_t>(g_mx.DrawAddress + Y * g_mx.BytesPerLine + (X >> 2));
}
