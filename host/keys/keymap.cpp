// The PC keyboard's codes for a host's keys, as the firmware's keyboard service reports them.
#include "host/keys/keymap.hpp"

#include <array>
#include <cstring>
#include <string>

#include "host/picture/output.hpp"
#include "machine/scan_codes.hpp"

namespace sg::host {
namespace {

using machine::code;
using machine::extended;
using machine::Key;
using machine::Scan;

bool has(uint16_t modifiers, uint16_t mask) {
  return (modifiers & mask) != 0;
}

// The navigation keys (grey block, and the keypad without Num Lock): plain and with Ctrl. Scan 0
// with Ctrl: the PC keyboard's service reports nothing for that combination.
struct Navigation {
  uint8_t plain;
  uint8_t ctrl;
};

std::optional<Navigation> navigation_for(NamedKey key) {
  switch (key) {
    case NamedKey::Home:
    case NamedKey::Keypad7:
      return Navigation{code(Scan::Home), code(Scan::CtrlHome)};
    case NamedKey::Up:
    case NamedKey::Keypad8:
      return Navigation{code(Scan::Up), 0};
    case NamedKey::PageUp:
    case NamedKey::Keypad9:
      return Navigation{code(Scan::PageUp), code(Scan::CtrlPageUp)};
    case NamedKey::Left:
    case NamedKey::Keypad4:
      return Navigation{code(Scan::Left), code(Scan::CtrlLeft)};
    case NamedKey::Right:
    case NamedKey::Keypad6:
      return Navigation{code(Scan::Right), code(Scan::CtrlRight)};
    case NamedKey::End:
    case NamedKey::Keypad1:
      return Navigation{code(Scan::End), code(Scan::CtrlEnd)};
    case NamedKey::Down:
    case NamedKey::Keypad2:
      return Navigation{code(Scan::Down), 0};
    case NamedKey::PageDown:
    case NamedKey::Keypad3:
      return Navigation{code(Scan::PageDown), code(Scan::CtrlPageDown)};
    case NamedKey::Insert:
    case NamedKey::Keypad0:
      return Navigation{code(Scan::Insert), 0};
    case NamedKey::Delete:
    case NamedKey::KeypadPeriod:
      return Navigation{code(Scan::Delete), 0};
    default:
      return std::nullopt;
  }
}

// The keypad's digit keys and its point, with the character they type under Num Lock.
std::optional<char> keypad_character(NamedKey key) {
  if (key >= NamedKey::Keypad0 && key <= NamedKey::Keypad9) {
    return static_cast<char>('0' + (static_cast<int>(key) - static_cast<int>(NamedKey::Keypad0)));
  }
  if (key == NamedKey::KeypadPeriod) return '.';
  return std::nullopt;
}

// The scan code of a keypad key: its own position, not that of the digit row.
uint8_t keypad_scan(NamedKey key) {
  if (key == NamedKey::Keypad5) return code(Scan::Keypad5);
  const auto nav = navigation_for(key);
  return nav ? nav->plain : 0;
}

// A printable key of the main block with Ctrl held: the control codes the PC keyboard makes.
std::optional<Key> ctrl_character(char c, uint8_t scan) {
  if (c >= 'a' && c <= 'z') return Key{static_cast<uint8_t>(c - 'a' + 1), scan};
  switch (c) {
    case '2':
      return Key{0, scan};  // Ctrl+2 types the character 0
    case '6':
      return Key{30, scan};
    case '-':
      return Key{31, scan};
    case '[':
      return Key{machine::kEscCharacter, scan};
    case ']':
      return Key{29, scan};
    case '\\':
      return Key{28, scan};
    case ' ':
      return Key{32, scan};
    default:
      return std::nullopt;
  }
}

// The digit row with Alt: 0 and scan codes 120 to 131 for "1234567890-=".
std::optional<Key> alt_character(char c, uint8_t scan) {
  if (c >= 'a' && c <= 'z') return Key{0, scan};
  static constexpr char kDigitRow[] = "1234567890-=";
  if (c != 0) {
    if (const char* at = std::strchr(kDigitRow, c)) {
      return Key{0, code(Scan::AltDigitRow, static_cast<int>(at - kDigitRow))};
    }
  }
  if (c == ' ') return Key{32, scan};
  return std::nullopt;
}

char shifted(char c) {
  static constexpr char kPlain[] = "`1234567890-=[]\\;',./";
  static constexpr char kShifted[] = "~!@#$%^&*()_+{}|:\"<>?";
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c == 0) return c;
  const char* at = std::strchr(kPlain, c);
  return at ? kShifted[at - kPlain] : c;
}

std::optional<Key> printable_key(char plain, uint16_t modifiers) {
  const uint8_t scan = key_for_character(static_cast<unsigned char>(plain)).scan;
  if (scan == 0) return std::nullopt;
  if (has(modifiers, kModCtrl)) return ctrl_character(plain, scan);
  if (has(modifiers, kModAlt)) return alt_character(plain, scan);
  const bool letter = plain >= 'a' && plain <= 'z';
  const bool shift = has(modifiers, kModShift);
  const bool upper = letter ? shift != has(modifiers, kModCapsLock) : shift;
  const char c = upper ? shifted(plain) : plain;
  return Key{static_cast<uint8_t>(c), scan};
}

std::optional<Key> function_key(int number, uint16_t modifiers) {
  Scan first = Scan::F1;
  if (has(modifiers, kModAlt)) {
    first = Scan::AltF1;
  } else if (has(modifiers, kModCtrl)) {
    first = Scan::CtrlF1;
  } else if (has(modifiers, kModShift)) {
    first = Scan::ShiftF1;
  }
  return Key{0, code(first, number - 1)};
}

}  // namespace

machine::Key key_for_character(unsigned char c) {
  // Keys in scan-code order: each row of the keyboard, unshifted and shifted.
  static constexpr struct {
    Scan first;
    const char* plain;
    const char* shifted;
  } kRows[] = {
      {Scan::DigitRow, "1234567890-=", "!@#$%^&*()_+"},
      {Scan::TopRow, "qwertyuiop[]", "QWERTYUIOP{}"},
      {Scan::HomeRow, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {Scan::BottomRow, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
  };
  if (c == ' ') return machine::kSpaceKey;
  for (const auto& row : kRows) {
    for (const char* set : {row.plain, row.shifted}) {
      const char* at = std::strchr(set, c);
      if (c != 0 && at != nullptr) return {c, code(row.first, static_cast<int>(at - set))};
    }
  }
  return {c, 0};
}

char32_t next_code_point(std::string_view& text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    text.remove_prefix(1);
    return lead;
  }
  // The range the second byte must fall in keeps out overlong forms (C0, C1, E0 80-9F,
  // F0 80-8F), surrogates (ED A0-BF) and code points past U+10FFFF (F4 90-BF, F5-FF).
  std::size_t length = 0;
  char32_t cp = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    text.remove_prefix(1);  // a byte no character starts with
    return 0xFFFD;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const bool fits =
        i < text.size() && byte(i) >= (i == 1 ? low : 0x80) && byte(i) <= (i == 1 ? high : 0xBF);
    if (!fits) {
      text.remove_prefix(i);  // the bytes so far stand for one replacement character
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i) & 0x3Fu);
  }
  text.remove_prefix(length);
  return cp;
}

WindowKey window_key_for(KeyPress key, uint16_t modifiers) {
  switch (key.named) {
    case NamedKey::F11:
      return WindowKey::ToggleFullscreen;
    case NamedKey::Enter:
    case NamedKey::KeypadEnter:
      return has(modifiers, kModAlt) ? WindowKey::ToggleFullscreen : WindowKey::None;
    case NamedKey::F4:
      return has(modifiers, kModAlt) ? WindowKey::Close : WindowKey::None;
    case NamedKey::F12:
      return WindowKey::Screenshot;
    case NamedKey::Pause:
      return WindowKey::Pause;
    default:
      return WindowKey::None;
  }
}

std::optional<Key> pc_key_for(KeyPress key, uint16_t modifiers) {
  if (window_key_for(key, modifiers) != WindowKey::None) return std::nullopt;
  const bool ctrl = has(modifiers, kModCtrl);
  const bool alt = has(modifiers, kModAlt);
  const bool shift = has(modifiers, kModShift);

  switch (key.named) {
    case NamedKey::None:
      if (key.character >= ' ' && key.character < 127) {
        return printable_key(static_cast<char>(key.character), modifiers);
      }
      return std::nullopt;
    case NamedKey::Enter:
    case NamedKey::KeypadEnter:
      // Ctrl+Enter types a line feed.
      return ctrl ? Key{10, code(Scan::Enter)} : machine::kEnterKey;
    case NamedKey::Escape:
      return machine::kEscKey;
    case NamedKey::Backspace:
      return ctrl ? Key{127, code(Scan::Backspace)} : machine::kBackspaceKey;
    case NamedKey::Tab:
      if (ctrl || alt) return std::nullopt;
      return shift ? extended(Scan::Tab) : machine::kTabKey;
    case NamedKey::KeypadDivide:
      return Key{'/', code(Scan::KeypadDivide)};
    case NamedKey::KeypadMultiply:
      return Key{'*', code(Scan::KeypadMultiply)};
    case NamedKey::KeypadMinus:
      return Key{'-', code(Scan::KeypadMinus)};
    case NamedKey::KeypadPlus:
      return Key{'+', code(Scan::KeypadPlus)};
    default:
      break;
  }
  if (key.named >= NamedKey::F1 && key.named <= NamedKey::F10) {
    return function_key(static_cast<int>(key.named) - static_cast<int>(NamedKey::F1) + 1,
                        modifiers);
  }

  // The keypad types digits when Num Lock is on, and Shift turns that round, as on the PC.
  if (const auto digit = keypad_character(key.named)) {
    const bool numeric = has(modifiers, kModNumLock) != shift;
    if (numeric && !ctrl && !alt) return Key{static_cast<uint8_t>(*digit), keypad_scan(key.named)};
  }
  if (key.named == NamedKey::Keypad5) return std::nullopt;  // no arrow on the keypad's middle key
  if (const auto nav = navigation_for(key.named)) {
    if (alt) return std::nullopt;
    if (ctrl) return nav->ctrl != 0 ? std::optional<Key>(Key{0, nav->ctrl}) : std::nullopt;
    return Key{0, nav->plain};
  }
  return std::nullopt;
}

bool takes_text_input(KeyPress key, uint16_t modifiers) {
  if (has(modifiers, kModCtrl) || has(modifiers, kModLeftAlt)) return false;
  if (key.named != NamedKey::None) return false;  // keypad, function and navigation keys
  return (key.character >= ' ' && key.character < 127) || key.character >= 128;
}

std::optional<Key> key_for_code_point(char32_t code_point) {
  if (code_point >= ' ' && code_point < 127) {
    return key_for_character(static_cast<unsigned char>(code_point));
  }
  // The upper half of code page 437, looked up by the code points its glyphs stand for.
  static const std::array<char32_t, 128> kUpperHalf = [] {
    std::array<char32_t, 128> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
      const std::string utf8 = cp437_to_utf8(static_cast<unsigned char>(128 + i));
      std::string_view view = utf8;
      table[i] = view.empty() ? 0 : next_code_point(view);
    }
    return table;
  }();
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (code_point >= 128 && kUpperHalf[i] == code_point) {
      return Key{static_cast<uint8_t>(128 + i), 0};
    }
  }
  return std::nullopt;
}

void PressTextJoiner::key_down(KeyPress key, uint16_t modifiers, std::vector<Key>& typed) {
  flush(typed);
  if (window_key_for(key, modifiers) != WindowKey::None) {
    after_ = After::IgnoreText;
    return;
  }
  const auto pc_key = pc_key_for(key, modifiers);
  if (takes_text_input(key, modifiers)) {
    guess_ = pc_key;
    after_ = After::TakeText;
  } else {
    if (pc_key) typed.push_back(*pc_key);
    after_ = After::IgnoreText;
  }
}

void PressTextJoiner::text_input(std::string_view utf8, std::vector<Key>& typed) {
  const After after = after_;
  after_ = After::Nothing;
  guess_.reset();
  if (after == After::IgnoreText) return;
  while (!utf8.empty()) {
    if (const auto key = key_for_code_point(next_code_point(utf8))) typed.push_back(*key);
  }
}

void PressTextJoiner::ignore_press(std::vector<Key>& typed) {
  flush(typed);
  after_ = After::IgnoreText;
}

void PressTextJoiner::flush(std::vector<Key>& typed) {
  if (after_ == After::TakeText && guess_) typed.push_back(*guess_);
  after_ = After::Nothing;
  guess_.reset();
}

}  // namespace sg::host
