// The BIOS key buffer: first in, first out, 15 keys, a key typed into a full buffer lost.
#include "pc/keyboard.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(KeyboardTest, KeysComeOutInOrder) {
  Keyboard keyboard;
  EXPECT_TRUE(keyboard.empty());
  EXPECT_EQ(keyboard.Pop(), 0);
  EXPECT_EQ(keyboard.Peek(), 0);
  EXPECT_TRUE(keyboard.Push('a', 0x1E));
  EXPECT_TRUE(keyboard.Push(0, 0x48));
  EXPECT_EQ(keyboard.size(), 2u);
  EXPECT_EQ(keyboard.Peek(), 0x1E61);
  EXPECT_EQ(keyboard.Pop(), 0x1E61);
  EXPECT_EQ(keyboard.Pop(), 0x4800);
  EXPECT_TRUE(keyboard.empty());
}

TEST(KeyboardTest, HoldsFifteenKeysAcrossTheRingsWrap) {
  Keyboard keyboard;
  // Move the ring's start so that a full buffer wraps around the end of its slots.
  for (int i = 0; i < 10; ++i) {
    keyboard.Push('x', 1);
    keyboard.Pop();
  }
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(keyboard.Push(static_cast<uint8_t>('a' + i), 2)) << i;
  EXPECT_FALSE(keyboard.Push('!', 3));
  EXPECT_EQ(keyboard.size(), Keyboard::kCapacity);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(keyboard.Pop() & 0xFF, 'a' + i);
  EXPECT_TRUE(keyboard.empty());
  EXPECT_TRUE(keyboard.Push('z', 4));
}

}  // namespace
}  // namespace pc
