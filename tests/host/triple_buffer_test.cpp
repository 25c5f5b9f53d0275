// The triple buffer: the newest published slot wins, nothing is seen twice, and a writer
// and reader on two threads never see a slot being written.
#include "host/window/triple_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace host {
namespace {

TEST(TripleBuffer, NewestPublishedSlotWins) {
  TripleBuffer<int> buffer;
  EXPECT_FALSE(buffer.Fetch());
  buffer.back() = 1;
  buffer.Publish();
  buffer.back() = 2;
  buffer.Publish();
  ASSERT_TRUE(buffer.Fetch());
  EXPECT_EQ(buffer.front(), 2);
  EXPECT_FALSE(buffer.Fetch());  // nothing new since
  EXPECT_EQ(buffer.front(), 2);
  buffer.back() = 3;
  buffer.Publish();
  ASSERT_TRUE(buffer.Fetch());
  EXPECT_EQ(buffer.front(), 3);
}

TEST(TripleBuffer, ReaderSeesOnlyWholeSlotsInOrder) {
  // Each slot holds a sequence number written into every element; a torn read would mix two.
  using Slot = std::array<int, 256>;
  constexpr int kCount = 100'000;
  TripleBuffer<Slot> buffer;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int n = 1; n <= kCount; ++n) {
      buffer.back().fill(n);
      buffer.Publish();
    }
    done.store(true);
  });
  int last = 0;
  bool whole = true, increasing = true;
  for (;;) {
    // Once the writer is done, one more fetch finds its last slot if it is not yet read.
    const bool writer_done = done.load();
    if (buffer.Fetch()) {
      const Slot& slot = buffer.front();
      for (int value : slot) whole = whole && value == slot[0];
      increasing = increasing && slot[0] > last;
      last = slot[0];
    } else if (writer_done) {
      break;
    }
  }
  writer.join();
  EXPECT_TRUE(whole);
  EXPECT_TRUE(increasing);
  EXPECT_EQ(last, kCount);
}

}  // namespace
}  // namespace host
