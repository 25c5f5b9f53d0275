// Card memory storage. Power-on contents are zero (silence) so a voice pointed at memory
// the program never wrote plays nothing rather than noise.
#include "pc/gus/dram.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pc {

GusDram::GusDram() : bytes_(static_cast<uint8_t*>(std::calloc(kSizeBytes + kReadPaddingBytes, 1))) {
  if (!bytes_) throw std::bad_alloc();
}

void GusDram::WriteBlock(uint32_t address, const uint8_t* bytes, size_t count) {
  if (count > 0) written_ = true;
  while (count > 0) {
    const uint32_t at = address & kAddressMask;
    const size_t run = std::min<size_t>(count, kSizeBytes - at);
    std::memcpy(bytes_.get() + at, bytes, run);
    bytes += run;
    count -= run;
    address = 0;
  }
}

void GusDram::Clear() {
  if (!written_) return;  // still all zero
  std::fill(bytes_.get(), bytes_.get() + kSizeBytes, uint8_t{0});
  written_ = false;
}

}  // namespace pc
