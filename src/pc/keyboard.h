// The BIOS keyboard buffer: a ring of 16 words at 0040:001E of which 15 can hold keys, each
// key its scan code (high byte) and ASCII code (low byte). A key typed into a full buffer
// is dropped, as the BIOS beeps and drops it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

class Keyboard {
 public:
  static constexpr size_t kCapacity = 15;

  // Stores a key; false (and the key dropped) when the buffer is full.
  bool Push(uint8_t ascii, uint8_t scan) {
    const size_t next = (tail_ + 1) % kSlots;
    if (next == head_) return false;
    slots_[tail_] = static_cast<uint16_t>(scan << 8 | ascii);
    tail_ = next;
    return true;
  }
  bool empty() const { return head_ == tail_; }
  size_t size() const { return (tail_ + kSlots - head_) % kSlots; }
  // The oldest key (scan << 8 | ascii) without removing it; 0 when empty.
  uint16_t Peek() const { return empty() ? 0 : slots_[head_]; }
  uint16_t Pop() {
    if (empty()) return 0;
    const uint16_t key = slots_[head_];
    head_ = (head_ + 1) % kSlots;
    return key;
  }

 private:
  static constexpr size_t kSlots = kCapacity + 1;
  std::array<uint16_t, kSlots> slots_{};
  size_t head_ = 0;
  size_t tail_ = 0;
};

}  // namespace pc
