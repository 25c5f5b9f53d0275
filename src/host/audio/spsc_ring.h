// A lock-free ring for one producer thread and one consumer thread: key presses from the
// window to the machine, and (with the music) stereo samples from the machine to the audio
// device. Fixed capacity, no allocation after construction, nothing ever blocks.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace host {

template <typename T, size_t kCapacity>
class SpscRing {
  static_assert(kCapacity >= 2 && (kCapacity & (kCapacity - 1)) == 0,
                "the capacity is a power of two so that the indices wrap by masking");

 public:
  static constexpr size_t capacity() { return kCapacity; }

  // Producer side. False (and the item dropped) when the ring is full.
  bool Push(const T& item) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == kCapacity) return false;
    slots_[tail & kMask] = item;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }
  // Pushes as many of items[0..count) as fit; returns how many went in.
  size_t PushMany(const T* items, size_t count) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    const size_t room = kCapacity - (tail - head_.load(std::memory_order_acquire));
    const size_t n = count < room ? count : room;
    for (size_t i = 0; i < n; ++i) slots_[(tail + i) & kMask] = items[i];
    tail_.store(tail + n, std::memory_order_release);
    return n;
  }

  // Consumer side. False when the ring is empty.
  bool Pop(T& item) {
    const size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    item = slots_[head & kMask];
    head_.store(head + 1, std::memory_order_release);
    return true;
  }
  // Pops up to count items into items; returns how many came out.
  size_t PopMany(T* items, size_t count) {
    const size_t head = head_.load(std::memory_order_relaxed);
    const size_t available = tail_.load(std::memory_order_acquire) - head;
    const size_t n = count < available ? count : available;
    for (size_t i = 0; i < n; ++i) items[i] = slots_[(head + i) & kMask];
    head_.store(head + n, std::memory_order_release);
    return n;
  }

  // Either side: a snapshot that may be stale by the time it is used.
  size_t size() const {
    return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire);
  }

 private:
  static constexpr size_t kMask = kCapacity - 1;
  std::array<T, kCapacity> slots_{};
  // The indices count up without wrapping (size_t does not run out); each lives on its own
  // cache line so that the two threads do not fight over one.
  alignas(64) std::atomic<size_t> head_{0};
  alignas(64) std::atomic<size_t> tail_{0};
};

}  // namespace host
