// The PC keys tests press: character code and scan code, as the keyboard delivers them.
#pragma once

#include <cstdint>

#include "machine/key_buffer.hpp"

namespace sg::testing::keys {

using machine::Key;

constexpr Key kUp{0, 72};
constexpr Key kDown{0, 80};
constexpr Key kLeft{0, 75};
constexpr Key kRight{0, 77};
constexpr Key kHome{0, 71};
constexpr Key kEnd{0, 79};
constexpr Key kCtrlEnd{0, 117};
constexpr Key kIns{0, 82};
constexpr Key kDel{0, 83};
constexpr Key kF1{0, 59};
constexpr Key kEsc{27, 1};
constexpr Key kEnter{13, 28};
constexpr Key kBackspace{8, 14};
constexpr Key kTab{9, 15};
constexpr Key kCtrlC{3, 46};
constexpr Key kSpace{' ', 57};

// A key that types one character (its scan code left 0: the game reads only the character).
constexpr Key ch(char c) {
  return {static_cast<uint8_t>(c), 0};
}

}  // namespace sg::testing::keys
