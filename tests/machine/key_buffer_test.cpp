// Tests of the keyboard buffer: first in, first out, 15 deep, keys into a full buffer lost.
#include "machine/key_buffer.hpp"

#include <gtest/gtest.h>

namespace sg::machine {
namespace {

// The second byte climbs with the character, so key(15) is {'p', 45}, and each n used in these
// tests, 0 to 25, gives a distinct key.
Key key(int n) {
  return Key{static_cast<uint8_t>('a' + n), static_cast<uint8_t>(30 + n)};
}

TEST(KeyBuffer, StartsEmpty) {
  KeyBuffer keys;
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(keys.pop().has_value());
}

TEST(KeyBuffer, KeysComeOutInTypingOrder) {
  KeyBuffer keys;
  EXPECT_TRUE(keys.push({0, 72}));
  EXPECT_TRUE(keys.push({'H', 35}));
  EXPECT_EQ(keys.size(), 2U);
  EXPECT_EQ(keys.pop(), (Key{0, 72}));
  EXPECT_EQ(keys.pop(), (Key{'H', 35}));
  EXPECT_FALSE(keys.pop().has_value());
}

TEST(KeyBuffer, AKeyIntoAFullBufferIsLost) {
  KeyBuffer keys;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(keys.push(key(i))) << "key " << i << " fits";
  EXPECT_FALSE(keys.push(key(15))) << "the sixteenth key finds the buffer full";
  EXPECT_EQ(keys.size(), 15U);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(keys.pop(), key(i));
  EXPECT_TRUE(keys.empty()) << "the lost key never appears";
}

TEST(KeyBuffer, OrderHoldsAcrossTheWrapOfTheRing) {
  KeyBuffer keys;
  // Round one pushes 15 keys and the other nine push 10 each, 105 in all; the rounds pop 100 and
  // the last drain 5. ASSERT inside the loops ends the test on a refused push, which would
  // otherwise leave the size below 15 and loop for ever.
  int next_in = 0;
  int next_out = 0;
  // Keep the buffer between 5 and 15 keys deep for several turns of the ring.
  for (int round = 0; round < 10; ++round) {
    while (keys.size() < 15) ASSERT_TRUE(keys.push(key(next_in++ % 26)));
    while (keys.size() > 5) ASSERT_EQ(keys.pop(), key(next_out++ % 26));
  }
  while (!keys.empty()) EXPECT_EQ(keys.pop(), key(next_out++ % 26));
  EXPECT_EQ(next_in, next_out);
}

TEST(KeyBuffer, FlushDiscardsEveryWaitingKeyAndLaterKeysReadNormally) {
  KeyBuffer keys;
  // Two in, one out and fourteen more make 15, so the flush meets a full buffer whose oldest key
  // is key(1) rather than the first one ever pushed.
  keys.push(key(0));
  keys.push(key(1));
  keys.pop();
  for (int i = 2; i < 16; ++i) keys.push(key(i));
  ASSERT_EQ(keys.size(), 15U);
  keys.flush();
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(keys.pop().has_value());
  EXPECT_TRUE(keys.push(key(20)));
  EXPECT_EQ(keys.pop(), key(20));
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(keys.push(key(i))) << "the whole depth is free again";
}

}  // namespace
}  // namespace sg::machine
