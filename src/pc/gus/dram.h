// The GF1's card memory: 1 MB of DRAM addressed by 20 bits, read by the voices as signed
// 8-bit samples (in the high byte) or as 16-bit little-endian samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace pc {

class GusDram {
 public:
  static constexpr uint32_t kSizeBytes = 1u << 20;
  static constexpr uint32_t kAddressMask = kSizeBytes - 1;
  // Zero bytes past the end, so a mixer may read 16 bytes at once from any address; the
  // card's own reads wrap at kAddressMask and never see them.
  static constexpr uint32_t kReadPaddingBytes = 16;

  GusDram();

  uint8_t Read(uint32_t address) const { return bytes_[address & kAddressMask]; }
  void Write(uint32_t address, uint8_t value) {
    bytes_[address & kAddressMask] = value;
    written_ = true;
  }
  // count bytes from address on, wrapping at the end of memory as byte writes would.
  void WriteBlock(uint32_t address, const uint8_t* bytes, size_t count);
  void Clear();

  // kSizeBytes bytes of memory, then kReadPaddingBytes zero bytes.
  const uint8_t* data() const { return bytes_.get(); }

 private:
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  // From calloc: the system hands out zero pages without their being touched, so a card
  // whose memory is never used costs nothing to make.
  std::unique_ptr<uint8_t[], Free> bytes_;
  bool written_ = false;  // since the last Clear
};

}  // namespace pc
