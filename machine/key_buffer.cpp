// The keyboard buffer.
#include "machine/key_buffer.hpp"

namespace sg::machine {

bool KeyBuffer::push(Key key) {
  if (count_ == kCapacity) return false;
  // The tail isn't stored but derived from head and count: with head_ 13 and count_ 4 the key goes
  // into slot 17 % 15 = 2.
  keys_[(head_ + count_) % kCapacity] = key;
  ++count_;
  return true;
}

std::optional<Key> KeyBuffer::pop() {
  if (count_ == 0) return std::nullopt;
  const Key key = keys_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return key;
}

void KeyBuffer::flush() {
  head_ = (head_ + count_) % kCapacity;
  count_ = 0;
}

}  // namespace sg::machine
