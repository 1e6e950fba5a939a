// DOM key codes and key names to the shared key map's key presses.
#include "host/keys/dom_keys.hpp"

#include <array>
#include <utility>

namespace sg::host {
namespace {

// The names both `code` and `key` use for keys that type no character.
std::optional<NamedKey> named_for(std::string_view name) {
  // One table serves both arguments of key_press_for_dom, so it mixes `code` names such as
  // "NumpadAdd" with `key` names such as "Esc" or "Up". The array size has to equal the number of
  // rows: a spare element would hold an empty name and match an empty `code`.
  static constexpr std::array<std::pair<std::string_view, NamedKey>, 29> kNames{{
      {"Enter", NamedKey::Enter},
      {"Escape", NamedKey::Escape},
      {"Esc", NamedKey::Escape},
      {"Backspace", NamedKey::Backspace},
      {"Tab", NamedKey::Tab},
      {"ArrowUp", NamedKey::Up},
      {"ArrowDown", NamedKey::Down},
      {"ArrowLeft", NamedKey::Left},
      {"ArrowRight", NamedKey::Right},
      {"Up", NamedKey::Up},
      {"Down", NamedKey::Down},
      {"Left", NamedKey::Left},
      {"Right", NamedKey::Right},
      {"Home", NamedKey::Home},
      {"End", NamedKey::End},
      {"PageUp", NamedKey::PageUp},
      {"PageDown", NamedKey::PageDown},
      {"Insert", NamedKey::Insert},
      {"Delete", NamedKey::Delete},
      {"Pause", NamedKey::Pause},
      {"NumpadEnter", NamedKey::KeypadEnter},
      {"NumpadDivide", NamedKey::KeypadDivide},
      {"NumpadMultiply", NamedKey::KeypadMultiply},
      {"NumpadSubtract", NamedKey::KeypadMinus},
      {"NumpadAdd", NamedKey::KeypadPlus},
      {"NumpadDecimal", NamedKey::KeypadPeriod},
      {"F10", NamedKey::F10},
      {"F11", NamedKey::F11},
      {"F12", NamedKey::F12},
  }};
  for (const auto& [text, named] : kNames) {
    if (text == name) return named;
  }
  // F1..F9 and Numpad0..Numpad9 by their number.
  if (name.size() == 2 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
    // Needs F1 to F9 to be consecutive in NamedKey: "F3" gives F1 + 2. F10 to F12 have three
    // characters, so the table above holds them.
    return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (name[1] - '1'));
  }
  constexpr std::string_view kNumpad = "Numpad";
  if (name.size() == kNumpad.size() + 1 && name.substr(0, kNumpad.size()) == kNumpad &&
      name.back() >= '0' && name.back() <= '9') {
    // Needs Keypad0 to Keypad9 to be consecutive: "Numpad7" gives Keypad0 + 7. The length test
    // keeps out longer names that also end in a digit.
    return static_cast<NamedKey>(static_cast<int>(NamedKey::Keypad0) + (name.back() - '0'));
  }
  return std::nullopt;
}

// The main block's keys by their place, as the unshifted character of a US layout.
std::optional<char> character_for_code(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    // A place, not a letter typed: "KeyQ" gives 'q' even on a layout where that key types 'a'.
    return static_cast<char>(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return code[5];
  }
  static constexpr std::array<std::pair<std::string_view, char>, 12> kPunctuation{{
      {"Minus", '-'},
      {"Equal", '='},
      {"BracketLeft", '['},
      {"BracketRight", ']'},
      {"Backslash", '\\'},
      {"Semicolon", ';'},
      {"Quote", '\''},
      {"Backquote", '`'},
      {"Comma", ','},
      {"Period", '.'},
      {"Slash", '/'},
      {"Space", ' '},
  }};
  for (const auto& [text, c] : kPunctuation) {
    if (text == code) return c;
  }
  return std::nullopt;
}

// The single code point `text` holds; nullopt for none or several.
std::optional<char32_t> single_code_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Takes the first code point off the local view, so whatever remains shows that there were more:
  // "Enter" leaves "nter" and is refused.
  const char32_t cp = next_code_point(text);
  if (!text.empty()) return std::nullopt;
  return cp;
}

}  // namespace

// The order matters: `code` is tried in full before `key`, so "Numpad1" stays a keypad key
// whatever `key` says. An empty press comes back when neither is known.
KeyPress key_press_for_dom(std::string_view code, std::string_view key) {
  if (const auto named = named_for(code)) return {*named};
  if (const auto c = character_for_code(code)) return {NamedKey::None, static_cast<char32_t>(*c)};
  if (const auto named = named_for(key)) return {*named};
  if (const auto cp = single_code_point(key)) {
    char32_t c = *cp;
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';  // the key, not its shifted character
    // Control characters and DEL name no printable key, so they fall through to the empty press.
    if (c >= ' ' && c != 127) return {NamedKey::None, c};
  }
  return {};
}

// `window` is written on every call, before any return. When it is not None the press belongs to
// the window and no key is returned, so callers must look at it as well as at the result.
std::optional<machine::Key> pc_key_for_dom(std::string_view code, std::string_view key,
                                           uint16_t modifiers, WindowKey& window) {
  const KeyPress press = key_press_for_dom(code, key);
  window = window_key_for(press, modifiers);
  if (window != WindowKey::None) return std::nullopt;
  if (takes_text_input(press, modifiers)) {
    // `press` may hold the US character of the place, so the typed one is read from `key` again:
    // "KeyZ" with "y" types 'y'. A `key` of several code points, such as "Dead", goes on to the PC
    // code below.
    if (const auto cp = single_code_point(key)) return key_for_code_point(*cp);
  }
  return pc_key_for(press, modifiers);
}

}  // namespace sg::host
