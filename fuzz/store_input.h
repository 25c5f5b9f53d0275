// The input format shared by store_fuzz and picture_fuzz: 11 bytes of arguments, then the
// head of a program file whose size the arguments choose (zeros follow the head), so one
// seed corpus serves both.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "driver/picture_store.h"

namespace fuzz {

// LoadPicture's arguments, the index the readers are asked for, and the file's shape.
struct Header {
  uint8_t load_index, offset_x, offset_y, first, last, mode, transparent;
  int8_t reader_index;
  uint8_t shape;     // bit 0: the file is the content alone, without the padding
  uint8_t size_low;  // with size_high: the file's size minus 4,096 below a store
  uint8_t size_high;
};
constexpr size_t kHeaderBytes = 11;

// The program file of an input, or nullopt when it is too short for the arguments. One
// buffer serves the whole process, its pages kept: a fresh 1.5 MB per input is mostly page
// faults. Only the bytes the last input wrote are zeroed again (a target that changes the
// file must undo it), and a growing size zeroes only what it adds.
inline std::vector<uint8_t>* ProgramFile(const uint8_t* data, size_t size, Header* h) {
  if (size < kHeaderBytes) return nullptr;
  std::memcpy(h, data, kHeaderBytes);
  const uint8_t* content = data + kHeaderBytes;
  const size_t content_bytes = size - kHeaderBytes;
  size_t file_bytes = content_bytes;
  if ((h->shape & 1) == 0) {
    const size_t around = static_cast<size_t>(h->size_high << 8 | h->size_low) % 8192;
    file_bytes = std::max(content_bytes, driver::kPictureStoreBytes - 4096 + around);
  }
  static std::vector<uint8_t> file = [] {
    std::vector<uint8_t> made;
    made.reserve(driver::kPictureStoreBytes + 4096 + 128 * 1024);
    return made;
  }();
  static size_t written = 0;
  std::fill_n(file.begin(), std::min(written, file.size()), 0);
  file.resize(file_bytes);
  std::copy_n(content, content_bytes, file.begin());
  written = content_bytes;
  return &file;
}

}  // namespace fuzz
