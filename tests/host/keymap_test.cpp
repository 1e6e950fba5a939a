// The PC key pairs the hosts' keys type: the grey navigation keys and the keypad, plain, with
// Ctrl, and with Num Lock (and Shift turning it round), as the PC keyboard's service reports them.
#include "host/keys/keymap.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "machine/key_buffer.hpp"

namespace sg::host {
namespace {

using machine::Key;

// The codes the PC keyboard's service reports, as its documentation lists them.
constexpr Key kHome{0, 71};
constexpr Key kUp{0, 72};
constexpr Key kPageUp{0, 73};
constexpr Key kLeft{0, 75};
constexpr Key kRight{0, 77};
constexpr Key kEnd{0, 79};
constexpr Key kDown{0, 80};
constexpr Key kPageDown{0, 81};
constexpr Key kInsert{0, 82};
constexpr Key kDelete{0, 83};
constexpr Key kCtrlLeft{0, 115};
constexpr Key kCtrlRight{0, 116};
constexpr Key kCtrlEnd{0, 117};
constexpr Key kCtrlPageDown{0, 118};
constexpr Key kCtrlHome{0, 119};
constexpr Key kCtrlPageUp{0, 132};

std::optional<Key> typed(NamedKey key, uint16_t modifiers = 0) {
  return pc_key_for(KeyPress{key, 0}, modifiers);
}

TEST(NavigationKeys, TypeThePcKeyboardsCodesPlainAndWithCtrl) {
  struct Case {
    const char* name = nullptr;
    NamedKey key{};
    std::optional<Key> plain;
    std::optional<Key> with_ctrl;  // nullopt: the PC keyboard reports nothing
  };
  const Case cases[] = {
      {"Home", NamedKey::Home, kHome, kCtrlHome},
      {"Up", NamedKey::Up, kUp, std::nullopt},
      {"Page Up", NamedKey::PageUp, kPageUp, kCtrlPageUp},
      {"Left", NamedKey::Left, kLeft, kCtrlLeft},
      {"Right", NamedKey::Right, kRight, kCtrlRight},
      {"End", NamedKey::End, kEnd, kCtrlEnd},
      {"Down", NamedKey::Down, kDown, std::nullopt},
      {"Page Down", NamedKey::PageDown, kPageDown, kCtrlPageDown},
      {"Insert", NamedKey::Insert, kInsert, std::nullopt},
      {"Delete", NamedKey::Delete, kDelete, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(typed(c.key), c.plain) << c.name;
    EXPECT_EQ(typed(c.key, kModCtrl), c.with_ctrl) << "Ctrl+" << c.name;
    // Num Lock is for the keypad: the grey keys type the same with it.
    EXPECT_EQ(typed(c.key, kModNumLock), c.plain) << c.name << " with Num Lock";
  }
}

TEST(Keypad, TypesDigitsUnderNumLockAndTheNavigationKeysWithout) {
  struct Case {
    NamedKey key{};
    Key digit;                 // with Num Lock: the digit, with the keypad key's own scan code
    std::optional<Key> plain;  // without: the navigation key it also is
  };
  const Case cases[] = {
      {NamedKey::Keypad0, {'0', 82}, kInsert},      {NamedKey::Keypad1, {'1', 79}, kEnd},
      {NamedKey::Keypad2, {'2', 80}, kDown},        {NamedKey::Keypad3, {'3', 81}, kPageDown},
      {NamedKey::Keypad4, {'4', 75}, kLeft},        {NamedKey::Keypad5, {'5', 76}, std::nullopt},
      {NamedKey::Keypad6, {'6', 77}, kRight},       {NamedKey::Keypad7, {'7', 71}, kHome},
      {NamedKey::Keypad8, {'8', 72}, kUp},          {NamedKey::Keypad9, {'9', 73}, kPageUp},
      {NamedKey::KeypadPeriod, {'.', 83}, kDelete},
  };
  for (const Case& c : cases) {
    const char name = static_cast<char>(c.digit.character);
    EXPECT_EQ(typed(c.key, kModNumLock), c.digit) << "keypad " << name << " with Num Lock";
    EXPECT_EQ(typed(c.key), c.plain) << "keypad " << name << " without Num Lock";
    // Shift turns Num Lock round, either way.
    EXPECT_EQ(typed(c.key, kModNumLock | kModShift), c.plain) << "Shift+keypad " << name;
    EXPECT_EQ(typed(c.key, kModShift), c.digit) << "Shift+keypad " << name << ", Num Lock off";
  }
}

}  // namespace
}  // namespace sg::host
