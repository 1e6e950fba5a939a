// The host's own repeat of held keys.
#include "host/keys/key_repeat.hpp"

#include <algorithm>

namespace sg::host {

void KeyRepeater::press(int code, machine::Key key, int64_t now_us) {
  // Pressing a code that is already held drops its old entry first, so each code has at most one
  // and its delay starts afresh.
  release(code);
  held_.push_back({code, key, now_us + kFirstRepeatUs});
}

void KeyRepeater::release(int code) {
  std::erase_if(held_, [code](const Held& held) { return held.code == code; });
}

void KeyRepeater::tick(int64_t now_us, std::vector<machine::Key>& typed) {
  for (Held& held : held_) {
    if (now_us < held.next_us) continue;
    typed.push_back(held.key);
    held.next_us += every_us_;
    // With repeats 50'000 apart, one due at 250'000 but typed at 420'000 moves to 470'000; typed
    // at 260'000, it keeps its beat at 300'000.
    if (held.next_us <= now_us) held.next_us = now_us + every_us_;
  }
}

int64_t KeyRepeater::next_due_us() const {
  int64_t next = -1;
  for (const Held& held : held_) {
    if (next < 0 || held.next_us < next) next = held.next_us;
  }
  return next;
}

}  // namespace sg::host
