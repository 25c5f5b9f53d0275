// Reading a module file: header layouts, pattern block and the sample upload, with the
// decoding of one pattern cell. LoadModule and FreeModule themselves are in music.h.
#pragma once
#include <cstdint>

namespace music {

constexpr int kHeaderSize31 = 1084;
constexpr int kHeaderSize15 = 600;
constexpr uint32_t kCardMemoryBytes = 1u << 20;
constexpr int kStagingBytes = 65536;

struct Cell {
  uint8_t sample = 0;
  uint16_t period = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
};

constexpr Cell DecodeCell(const uint8_t* b) {
  return Cell{static_cast<uint8_t>((b[0] & 0xF0) | (b[2] >> 4)),
              static_cast<uint16_t>(((b[0] & 0x0F) << 8) | b[1]), static_cast<uint8_t>(b[2] & 0x0F),
              b[3]};
}

// Channel count for the signature at header bytes 1080..1083, or 0 for the 15-sample layout.
int ChannelCountOfSignature(const uint8_t* signature);

}  // namespace music
