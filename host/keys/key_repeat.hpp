// The host's own repeat of held keys: the same steady rate on every desktop, tied to the battle's
// pass so that a held arrow moves the sight once a pass and nothing piles up in the key buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/key_buffer.hpp"

namespace sg::host {

// Held keys and when each types again. Pure: the host tells it of presses, releases and the
// time, and types what comes out. Keys are told apart by the host's own key code.
class KeyRepeater {
 public:
  static constexpr int64_t kFirstRepeatUs = 250'000;

  explicit KeyRepeater(int64_t every_us) : every_us_(every_us > 0 ? every_us : 1) {}

  // A key went down (its first press, not a desktop's repeat): it types again after
  // kFirstRepeatUs, then every `every_us`, until it is released. The press itself types as usual.
  void press(int code, machine::Key key, int64_t now_us);
  void release(int code);
  // Every key let go at once: the window lost the keyboard, and the releases go elsewhere.
  void release_all() { held_.clear(); }
  // The repeats that have fallen due by now, at most one a key however late (a busy or paused
  // host types one, not a burst to catch up).
  void tick(int64_t now_us, std::vector<machine::Key>& typed);
  // When the next repeat falls due; -1 when nothing is held.
  int64_t next_due_us() const;

 private:
  struct Held {
    int code = 0;
    machine::Key key;
    int64_t next_us = 0;
  };
  int64_t every_us_;
  std::vector<Held> held_;
};

}  // namespace sg::host
