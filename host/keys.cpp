// The PC keyboard's scan codes for the printable characters of a US layout.
#include "host/keys.hpp"

#include <cctype>
#include <cstring>

namespace sg::host {

machine::Key key_for_character(unsigned char c) {
  // Keys in scan-code order: each row of the keyboard, unshifted and shifted.
  static constexpr struct {
    uint8_t first_scan;
    const char* plain;
    const char* shifted;
  } kRows[] = {
      {2, "1234567890-=", "!@#$%^&*()_+"},
      {16, "qwertyuiop[]", "QWERTYUIOP{}"},
      {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
  };
  if (c == ' ') return {c, 57};
  for (const auto& row : kRows) {
    for (const char* set : {row.plain, row.shifted}) {
      const char* at = std::strchr(set, c);
      if (c != 0 && at != nullptr) {
        return {c, static_cast<uint8_t>(row.first_scan + (at - set))};
      }
    }
  }
  return {c, 0};
}

}  // namespace sg::host
