// The scaler keeps its column and row maps while the sizes stay the same, and copies an
// output row that repeats the one above it instead of gathering it again.
#include "host/record/frame_scaler.h"

#include <cstring>

namespace host {

void NearestMaps::Prepare(int source_width, int source_height, int width, int height) {
  if (source_width == source_width_ && source_height == source_height_ && width == width_ &&
      height == height_) {
    return;
  }
  source_width_ = source_width;
  source_height_ = source_height;
  width_ = width;
  height_ = height;
  columns_.resize(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    columns_[x] = static_cast<int>(static_cast<int64_t>(x) * source_width / width);
  }
  rows_.resize(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows_[y] = static_cast<int>(static_cast<int64_t>(y) * source_height / height);
  }
}

void FrameScaler::Scale(const uint32_t* source, int source_width, int source_height, uint32_t* out,
                        int width, int height) {
  maps_.Prepare(source_width, source_height, width, height);
  const int* columns = maps_.columns().data();
  const std::vector<int>& rows = maps_.rows();
  for (int y = 0; y < height; ++y) {
    uint32_t* row = out + static_cast<size_t>(y) * width;
    if (y > 0 && rows[y] == rows[y - 1]) {
      std::memcpy(row, row - width, static_cast<size_t>(width) * sizeof(uint32_t));
      continue;
    }
    const uint32_t* line = source + static_cast<size_t>(rows[y]) * source_width;
    for (int x = 0; x < width; ++x) row[x] = line[columns[x]];
  }
}

}  // namespace host
