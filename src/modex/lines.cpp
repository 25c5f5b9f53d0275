// Lines on the draw page. Vertical and horizontal lines are special cases; every other
// line is a 16-bit fixed-point walk from its upper end downwards: one division per line,
// then only additions, with a map-mask write after every step in x.
#include <utility>

#include "modex/modex.h"
#include "modex/mx_ports.h"
#include "modex/mx_state.h"
#include "pc/access.h"

using namespace mx;

namespace {

constexpr uint16_t kHalf = 0x8000;  // the fraction accumulator starts at one half

void DrawVertical(uint16_t X, uint16_t top, uint16_t bottom, uint8_t Color) {
  pc::Out8(kSeqData, static_cast<uint8_t>(1 << (X & 3)));
  uint16_t address = MxPixelAddress(X, top);
  for (uint32_t y = top; y <= bottom; ++y) {
    pc::VideoWrite8(address, Color);
    address = static_cast<uint16_t>(address + g_mx.BytesPerLine);
  }
}

void DrawHorizontal(uint16_t left, uint16_t right, uint16_t Y, uint8_t Color) {
  const uint16_t first = left >> 2;
  const uint16_t last = right >> 2;
  uint16_t address = MxPixelAddress(left, Y);
  if (first == last) {
    pc::Out8(kSeqData, kMxLeftMask[left & 3] & kMxRightMask[right & 3]);
    pc::VideoWrite8(address, Color);
    return;
  }
  pc::Out8(kSeqData, kMxLeftMask[left & 3]);
  pc::VideoWrite8(address, Color);
  address = static_cast<uint16_t>(address + 1);
  if (last - first > 1) {
    pc::Out8(kSeqData, kAllPlanes);
    for (uint16_t i = 0; i < last - first - 1; ++i) {
      pc::VideoWrite8(address, Color);
      address = static_cast<uint16_t>(address + 1);
    }
  }
  pc::Out8(kSeqData, kMxRightMask[right & 3]);
  pc::VideoWrite8(address, Color);
}

// The walk's position: a byte offset and a plane. A step right goes to the next plane and
// from plane 3 to plane 0 of the next byte; a step left the other way round.
struct Pen {
  uint16_t address;
  uint8_t plane;
  bool rightwards;

  void StepX() {
    if (rightwards) {
      if (++plane == 4) {
        plane = 0;
        address = static_cast<uint16_t>(address + 1);
      }
    } else if (plane-- == 0) {
      plane = 3;
      address = static_cast<uint16_t>(address - 1);
    }
    pc::Out8(kSeqData, static_cast<uint8_t>(1 << plane));
  }
  void StepDown() { address = static_cast<uint16_t>(address + g_mx.BytesPerLine); }
};

void DrawSloped(uint16_t X1, uint16_t Y1, uint16_t X2, uint16_t Y2, uint8_t Color) {
  if (Y1 > Y2) {
    std::swap(X1, X2);
    std::swap(Y1, Y2);
  }
  const uint32_t dy = Y2 - Y1;
  const bool rightwards = X2 > X1;
  const uint32_t dx = rightwards ? X2 - X1 : X1 - X2;
  Pen pen{MxPixelAddress(X1, Y1), static_cast<uint8_t>(X1 & 3), rightwards};
  pc::Out8(kSeqData, static_cast<uint8_t>(1 << pen.plane));
  uint16_t fraction = kHalf;

  if (dx >= dy) {
    // x-major, exact diagonals included: dy carries over dx steps.
    const uint16_t step = static_cast<uint16_t>(dy * 65535u / dx);
    for (uint32_t i = 0;; ++i) {
      pc::VideoWrite8(pen.address, Color);
      if (i == dx) break;
      const uint32_t sum = uint32_t{fraction} + step;
      fraction = static_cast<uint16_t>(sum);
      if (sum > 0xFFFF) pen.StepDown();
      pen.StepX();
    }
  } else {
    // y-major: dx carries over dy steps.
    const uint16_t step = static_cast<uint16_t>(dx * 65536u / dy);
    for (uint32_t i = 0;; ++i) {
      pc::VideoWrite8(pen.address, Color);
      if (i == dy) break;
      const uint32_t sum = uint32_t{fraction} + step;
      fraction = static_cast<uint16_t>(sum);
      if (sum > 0xFFFF) pen.StepX();
      pen.StepDown();
    }
  }
}

}  // namespace

void MxDrawLine(uint16_t X1, uint16_t Y1, uint16_t X2, uint16_t Y2, uint8_t Color) {
  // The sequencer index stays at the map mask; each mask change is one data-port write.
  pc::Out8(kSeqIndex, kSeqMapMask);
  if (X1 == X2) {
    if (Y1 > Y2) std::swap(Y1, Y2);
    DrawVertical(X1, Y1, Y2, Color);
    return;
  }
  if (Y1 == Y2) {
    if (X1 > X2) std::swap(X1, X2);
    DrawHorizontal(X1, X2, Y1, Color);
    return;
  }
  DrawSloped(X1, Y1, X2, Y2, Color);
}
