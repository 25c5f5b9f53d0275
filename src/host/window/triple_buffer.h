// A lock-free triple buffer: one writer thread fills the back slot and publishes it, one
// reader thread takes the newest published slot. The writer never waits for the reader and
// an unread slot is simply replaced by a newer one (the newest complete frame wins).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace host {

template <typename T>
class TripleBuffer {
 public:
  TripleBuffer() = default;
  TripleBuffer(const TripleBuffer&) = delete;
  TripleBuffer& operator=(const TripleBuffer&) = delete;

  // Writer side: the slot to fill, then Publish() hands it over.
  T& back() { return slots_[back_]; }
  void Publish() {
    const uint8_t previous = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel);
    back_ = previous & kIndexMask;
  }

  // Reader side: true when a newer slot was published since the last fetch; front() is
  // then that slot, and stays valid and unchanged until the next successful Fetch().
  bool Fetch() {
    if ((middle_.load(std::memory_order_relaxed) & kFresh) == 0) return false;
    const uint8_t previous = middle_.exchange(front_, std::memory_order_acq_rel);
    front_ = previous & kIndexMask;
    return true;
  }
  const T& front() const { return slots_[front_]; }
  T& front() { return slots_[front_]; }

  // Any slot, for setting up capacity before the threads start.
  std::array<T, 3>& slots() { return slots_; }

 private:
  static constexpr uint8_t kFresh = 0x4;
  static constexpr uint8_t kIndexMask = 0x3;
  std::array<T, 3> slots_{};
  uint8_t back_ = 0;                // owned by the writer
  std::atomic<uint8_t> middle_{1};  // exchanged by both; bit 2 marks an unread slot
  uint8_t front_ = 2;               // owned by the reader
};

}  // namespace host
