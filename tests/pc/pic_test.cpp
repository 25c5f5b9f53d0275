// The interrupt controller's priorities: the lowest-numbered unmasked request is taken,
// unless an IRQ of the same or a higher priority is in service; EOIs clear the highest in
// service first.
#include <gtest/gtest.h>

#include <initializer_list>

#include "pc/pic.h"

namespace pc {
namespace {

TEST(PicTest, DeliversTheHighestPriorityRequestAboveThoseInService) {
  struct Case {
    const char* name;
    std::initializer_list<int> in_service;  // acknowledged first, in this order
    std::initializer_list<int> requests;
    uint8_t mask;
    int expected;
  };
  const Case kCases[] = {
      {"nothing", {}, {}, 0x00, -1},
      {"one request", {}, {0}, 0x00, 0},
      {"the lowest number wins", {}, {3, 1, 6}, 0x00, 1},
      {"IRQ 7 alone", {}, {7}, 0x00, 7},
      {"a masked request waits", {}, {1, 3}, 0x02, 3},
      {"every request masked", {}, {0, 1, 2, 3, 4, 5, 6, 7}, 0xFF, -1},
      {"a lower priority waits for the one in service", {0}, {1}, 0x00, -1},
      {"the same IRQ waits for its EOI", {3}, {3}, 0x00, -1},
      {"a higher priority preempts", {3}, {5, 1}, 0x00, 1},
      {"the highest in service decides", {5, 2}, {4, 1}, 0x00, 1},
      {"a masked higher request does not preempt", {3}, {1, 5}, 0x02, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Pic pic;
    for (int irq : c.in_service) {
      pic.Raise(irq);
      pic.Acknowledge(irq);
    }
    for (int irq : c.requests) pic.Raise(irq);
    pic.Out(Pic::kPortMask, c.mask);
    EXPECT_EQ(pic.Deliverable(), c.expected);
  }
}

TEST(PicTest, EndOfInterruptClearsTheHighestInServiceFirst) {
  Pic pic;
  for (int irq : {5, 2}) {
    pic.Raise(irq);
    pic.Acknowledge(irq);
  }
  pic.Raise(4);
  EXPECT_EQ(pic.Deliverable(), -1);
  pic.Out(Pic::kPortCommand, Pic::kEndOfInterrupt);  // clears 2: 4 still waits for 5
  EXPECT_EQ(pic.in_service(), 0x20);
  EXPECT_EQ(pic.Deliverable(), 4);
  pic.Out(Pic::kPortCommand, Pic::kEndOfInterrupt);
  EXPECT_EQ(pic.in_service(), 0x00);
}

}  // namespace
}  // namespace pc
