// Nearest-neighbour scaling straight into the planes of a 4:2:0 BT.709 picture (limited
// range), for the H.264 recording. The colours are converted once per source pixel, not
// once per output pixel: a 320x200 frame at 1600x1200 is 30 times fewer conversions than
// scaling first and converting the big picture. Each chroma sample is the rounded average
// of the four output pixels it covers, as a 2x2 box down-sampling of the scaled picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/record/frame_scaler.h"

namespace host {

struct YuvPlanes {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  int y_stride;
  int u_stride;
  int v_stride;
};

// One pixel's BT.709 limited-range components from full-range 0xRRGGBB.
struct Yuv {
  uint8_t y, u, v;
};
Yuv Bt709FromRgb(uint32_t rgb);

class YuvScaler {
 public:
  // Scales source (source_width x source_height, 0xRRGGBB) to width x height (both even)
  // into planes: luma width x height, chroma width/2 x height/2.
  void Scale(const uint32_t* source, int source_width, int source_height, int width, int height,
             const YuvPlanes& planes);

 private:
  // A source row's chroma terms summed over each chroma sample's two output columns.
  struct PairRow {
    int source_row = -1;
    std::vector<int32_t> u;
    std::vector<int32_t> v;
  };

  NearestMaps maps_;
  std::vector<uint8_t> luma_;     // Y per source pixel
  std::vector<int32_t> u_terms_;  // U and V per source pixel, fixed point before rounding
  std::vector<int32_t> v_terms_;
  std::array<PairRow, 2> pair_rows_;
};

}  // namespace host
