// Card memory storage. Power-on contents are zero (silence) so a voice pointed at memory
// the program never wrote plays nothing rather than noise.
#include "pc/gus/dram.h"

#include <algorithm>

namespace pc {

GusDram::GusDram() : bytes_(kSizeBytes + kReadPaddingBytes, 0) {}

void GusDram::Clear() {
  std::fill(bytes_.begin(), bytes_.end(), uint8_t{0});
}

}  // namespace pc
