// The browser's keyboard events as PC key pairs: the same keys as the window's, from DOM codes
// and key names, with the layout's character for printable keys.
#include "host/keys/dom_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sg::host {
namespace {

using machine::Key;

struct Case {
  const char* name;
  const char* code;
  const char* key;
  uint16_t modifiers;
  std::optional<Key> expected;
  WindowKey window = WindowKey::None;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class DomKeyTable : public ::testing::TestWithParam<Case> {};

TEST_P(DomKeyTable, TypesThePcKeyPair) {
  const Case& c = GetParam();
  WindowKey window = WindowKey::ToggleFullscreen;  // must be overwritten
  const std::optional<Key> got = pc_key_for_dom(c.code, c.key, c.modifiers, window);
  EXPECT_EQ(window, c.window) << c.name << ": the page's own key";
  ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
  if (got) {
    EXPECT_EQ(got->character, c.expected->character) << c.name << ": character code";
    EXPECT_EQ(got->scan, c.expected->scan) << c.name << ": scan code";
  }
}

const Case kCases[] = {
    // The keys the game asks for.
    {"ArrowUp", "ArrowUp", "ArrowUp", 0, Key{0, 72}},
    {"ArrowDown", "ArrowDown", "ArrowDown", 0, Key{0, 80}},
    {"ArrowLeft", "ArrowLeft", "ArrowLeft", 0, Key{0, 75}},
    {"ArrowRight", "ArrowRight", "ArrowRight", 0, Key{0, 77}},
    {"Escape launches", "Escape", "Escape", 0, Key{27, 1}},
    {"Enter", "Enter", "Enter", 0, Key{13, 28}},
    {"NumpadEnter", "NumpadEnter", "Enter", 0, Key{13, 28}},
    {"Backspace", "Backspace", "Backspace", 0, Key{8, 14}},
    {"Tab", "Tab", "Tab", 0, Key{9, 15}},
    {"Shift+Tab", "Tab", "Tab", kModShift, Key{0, 15}},
    {"digit 7", "Digit7", "7", 0, Key{'7', 8}},
    {"y", "KeyY", "y", 0, Key{'y', 21}},
    {"Shift+n", "KeyN", "N", kModShift, Key{'N', 49}},
    {"Space", "Space", " ", 0, Key{' ', 57}},
    {"F1", "F1", "F1", 0, Key{0, 59}},
    {"F9", "F9", "F9", 0, Key{0, 67}},
    {"F10", "F10", "F10", 0, Key{0, 68}},
    {"Shift+F2", "F2", "F2", kModShift, Key{0, 85}},
    {"Ctrl+Alt+F1: Alt wins, as on the PC", "F1", "F1", kModCtrl | kModLeftAlt, Key{0, 104}},
    // The layout decides the character, the PC's US scan code follows it.
    {"AZERTY: the key left of Z types a", "KeyQ", "a", 0, Key{'a', 30}},
    {"German: Shift+7 types /", "Digit7", "/", kModShift, Key{'/', 53}},
    {"a with diaeresis (code page 437)", "Quote", "\xc3\xa4", 0, Key{132, 0}},
    {"the euro sign is not in the set", "KeyE", "\xe2\x82\xac", kModRightAlt, std::nullopt},
    {"a dead key types its own guess", "BracketLeft", "Dead", 0, Key{'[', 26}},
    // Ctrl and left Alt make the PC keyboard's own codes, whatever the layout says.
    {"Ctrl+C", "KeyC", "c", kModCtrl, Key{3, 46}},
    {"Alt+X", "KeyX", "x", kModLeftAlt, Key{0, 45}},
    {"Ctrl+Home", "Home", "Home", kModCtrl, Key{0, 119}},
    // The keypad: digits under Num Lock, arrows without it.
    {"Numpad8 with Num Lock", "Numpad8", "8", kModNumLock, Key{'8', 72}},
    {"Numpad8 without Num Lock", "Numpad8", "ArrowUp", 0, Key{0, 72}},
    {"Numpad5 without Num Lock", "Numpad5", "Clear", 0, std::nullopt},
    {"NumpadDecimal with Num Lock", "NumpadDecimal", ".", kModNumLock, Key{'.', 83}},
    {"NumpadAdd", "NumpadAdd", "+", 0, Key{'+', 78}},
    // No code (virtual keyboards): the key's name or character.
    {"virtual Enter", "", "Enter", 0, Key{13, 28}},
    {"virtual 5", "", "5", 0, Key{'5', 6}},
    {"virtual capital Y", "", "Y", kModShift, Key{'Y', 21}},
    // ... and a shifted letter is still its key: Ctrl and Alt make that key's codes.
    {"virtual Ctrl+Shift+Y", "", "Y", kModCtrl | kModShift, Key{25, 21}},
    {"virtual Alt+Shift+Y", "", "Y", kModLeftAlt | kModShift, Key{0, 21}},
    {"unknown key", "Unidentified", "Unidentified", 0, std::nullopt},
    {"modifier alone", "ShiftLeft", "Shift", kModShift, std::nullopt},
    // The page's own keys type nothing.
    {"F11", "F11", "F11", 0, std::nullopt, WindowKey::ToggleFullscreen},
    {"Alt+Enter", "Enter", "Enter", kModLeftAlt, std::nullopt, WindowKey::ToggleFullscreen},
    {"F12", "F12", "F12", 0, std::nullopt, WindowKey::Screenshot},
    {"Pause", "Pause", "Pause", 0, std::nullopt, WindowKey::Pause},
};

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) {
    const char c = *p;
    name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
  }
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Keys, DomKeyTable, ::testing::ValuesIn(kCases), case_name);

}  // namespace
}  // namespace sg::host
