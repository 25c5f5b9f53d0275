// Nearest-neighbour scaling of scanline frames to a recording's picture size: output pixel
// (x, y) is source pixel (x * source_width / width, y * source_height / height), so whole
// factors (320x400 to 1600x1200 is 5 across and 3 down) repeat every pixel exactly.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// Which source column and row each output pixel takes; kept while the sizes stay the same.
class NearestMaps {
 public:
  void Prepare(int source_width, int source_height, int width, int height);
  const std::vector<int>& columns() const { return columns_; }  // source x per output x
  const std::vector<int>& rows() const { return rows_; }        // source y per output y

 private:
  int source_width_ = 0;
  int source_height_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::vector<int> columns_;
  std::vector<int> rows_;
};

class FrameScaler {
 public:
  // Scales a source_width x source_height image (0xRRGGBB) into out, width x height.
  void Scale(const uint32_t* source, int source_width, int source_height, uint32_t* out, int width,
             int height);

 private:
  NearestMaps maps_;
};

}  // namespace host
