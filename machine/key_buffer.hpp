// The keyboard buffer: keys as (character code, scan code) pairs, first in, first out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace sg::machine {

struct Key {
  uint8_t character = 0;  // 0 for keys without one (arrows, function keys, ...)
  uint8_t scan = 0;       // the PC keyboard scan code
  bool operator==(const Key&) const = default;
};

class KeyBuffer {
 public:
  static constexpr size_t kCapacity = 15;

  // A key typed into a full buffer is lost; returns whether it was kept.
  bool push(Key key);
  std::optional<Key> pop();
  // Discards every waiting key (the head made equal to the tail).
  void flush();
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

 private:
  std::array<Key, kCapacity> keys_{};
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace sg::machine
