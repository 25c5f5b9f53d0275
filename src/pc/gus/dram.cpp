// Card memory storage. Power-on contents are zero (silence) so a voice pointed at memory
// the program never wrote plays nothing rather than noise.
#include "pc/gus/dram.h"

#include <algorithm>
#include <cstring>

namespace pc {

GusDram::GusDram() : bytes_(kSizeBytes + kReadPaddingBytes, 0) {}

void GusDram::WriteBlock(uint32_t address, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const uint32_t at = address & kAddressMask;
    const size_t run = std::min<size_t>(count, kSizeBytes - at);
    std::memcpy(bytes_.data() + at, bytes, run);
    bytes += run;
    count -= run;
    address = 0;
  }
}

void GusDram::Clear() {
  std::fill(bytes_.begin(), bytes_.end(), uint8_t{0});
}

}  // namespace pc
