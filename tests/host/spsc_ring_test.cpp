// The single-producer ring: order, capacity, and a producer and consumer on two threads
// passing a long sequence without loss or reordering.
#include "host/audio/spsc_ring.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace host {
namespace {

TEST(SpscRing, KeepsOrderAndDropsWhenFull) {
  SpscRing<int, 4> ring;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(ring.Push(i));
  EXPECT_FALSE(ring.Push(99));
  EXPECT_EQ(ring.size(), 4u);
  int value = -1;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(ring.Pop(value));
    EXPECT_EQ(value, i);
  }
  EXPECT_FALSE(ring.Pop(value));
  // Wrapping around the end of the slots.
  const int batch[] = {10, 11, 12};
  EXPECT_EQ(ring.PushMany(batch, 3), 3u);
  EXPECT_EQ(ring.PushMany(batch, 3), 1u);
  int out[8] = {};
  EXPECT_EQ(ring.PopMany(out, 8), 4u);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[2], 12);
  EXPECT_EQ(out[3], 10);
}

TEST(SpscRing, TwoThreadsPassEverythingInOrder) {
  constexpr int kCount = 200'000;
  SpscRing<int, 64> ring;
  std::thread producer([&ring] {
    int next = 0;
    while (next < kCount) {
      if (ring.Push(next)) {
        ++next;
      } else {
        std::this_thread::yield();
      }
    }
  });
  int expected = 0;
  bool in_order = true;
  int batch[16];
  while (expected < kCount) {
    const size_t n = ring.PopMany(batch, 16);
    for (size_t i = 0; i < n; ++i) in_order = in_order && batch[i] == expected++;
    if (n == 0) std::this_thread::yield();
  }
  producer.join();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(ring.size(), 0u);
}

}  // namespace
}  // namespace host
