// The keyboard: reading keys with and without waiting, discarding typed-ahead keys, and the
// typed-number prompt with its line editor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace sg::platform {

// Marks what the program waits for while a prompt runs, and tells the host; the mark before comes
// back after it.
class KeyWaitScope {
 public:
  KeyWaitScope(Platform& p, KeyWait wait) : p_(p), before_(p.key_wait) { mark(wait); }
  ~KeyWaitScope() { mark(before_); }
  KeyWaitScope(const KeyWaitScope&) = delete;
  KeyWaitScope& operator=(const KeyWaitScope&) = delete;

 private:
  void mark(KeyWait wait) {
    p_.key_wait = wait;
    p_.host.key_wait_changed(wait);
  }
  Platform& p_;
  KeyWait before_;
};

// "" when no key waits; one character; or character 0 then the scan code for extended keys.
std::string read_key(Platform& p);
// Waits for a key; returns its character only (the scan code of an extended key is lost).
std::string wait_key(Platform& p);
void flush_key_buffer(Platform& p);
// For a prompt that polls read_key: pauses until a key may have arrived (at most about a frame),
// reading nothing, so that the poll does not spin.
void await_key(Platform& p);
// The typed-number prompt; returns the entry rounded to a 16-bit integer (0 when empty).
int16_t input_number(Platform& p, std::string_view prompt, bool question_mark, bool line_end);

}  // namespace sg::platform
