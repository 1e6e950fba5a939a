// The PC keyboard's scan codes by the keys' names, and the key pairs of the keys every layer
// names: how the hosts make keys, the keyboard service edits a line and the game steers its sight.
#pragma once

#include <cstdint>

#include "machine/key_buffer.hpp"

namespace sg::machine {

// The codes the keyboard service reports. A printable key's code is its place on the keyboard,
// counted along its row from the row's first key; the combinations (F1 with Shift, Ctrl+End, Alt
// with a digit) have codes of their own.
enum class Scan : uint8_t {
  Escape = 1,
  DigitRow = 2,  // 1 2 3 4 5 6 7 8 9 0 - =
  Backspace = 14,
  Tab = 15,
  TopRow = 16,  // q w e r t y u i o p [ ]
  Enter = 28,
  HomeRow = 30,    // a s d f g h j k l ; ' `
  BottomRow = 43,  // \ z x c v b n m , . /
  KeypadDivide = 53,
  KeypadMultiply = 55,
  Space = 57,
  F1 = 59,  // to F10 at 68
  Home = 71,
  Up = 72,
  PageUp = 73,
  KeypadMinus = 74,
  Left = 75,
  Keypad5 = 76,
  Right = 77,
  KeypadPlus = 78,
  End = 79,
  Down = 80,
  PageDown = 81,
  Insert = 82,
  Delete = 83,
  ShiftF1 = 84,  // to Shift+F10 at 93
  CtrlF1 = 94,   // to Ctrl+F10 at 103
  AltF1 = 104,   // to Alt+F10 at 113
  CtrlLeft = 115,
  CtrlRight = 116,
  CtrlEnd = 117,
  CtrlPageDown = 118,
  CtrlHome = 119,
  AltDigitRow = 120,  // Alt with 1 2 3 4 5 6 7 8 9 0 - =, to 131
  CtrlPageUp = 132,
};

constexpr uint8_t code(Scan scan) {
  return static_cast<uint8_t>(scan);
}
// The scan code a steps along from a: the next key of a row, the next function key.
constexpr uint8_t code(Scan scan, int steps) {
  return static_cast<uint8_t>(static_cast<int>(scan) + steps);
}
// A key that types no character: the keyboard service reports 0 and its scan code.
constexpr Key extended(Scan scan) {
  return {0, code(scan)};
}
constexpr bool is_extended(const Key& key, Scan scan) {
  return key.character == 0 && key.scan == code(scan);
}

// The character codes of the keys that type control characters of their own.
constexpr uint8_t kEscCharacter = 27;
constexpr uint8_t kEnterCharacter = 13;
constexpr uint8_t kBackspaceCharacter = 8;
constexpr uint8_t kTabCharacter = 9;

constexpr Key kEscKey{kEscCharacter, code(Scan::Escape)};
constexpr Key kEnterKey{kEnterCharacter, code(Scan::Enter)};
constexpr Key kBackspaceKey{kBackspaceCharacter, code(Scan::Backspace)};
constexpr Key kTabKey{kTabCharacter, code(Scan::Tab)};
constexpr Key kSpaceKey{' ', code(Scan::Space)};

}  // namespace sg::machine
