// The PC keyboard's codes for the window's keys, as the firmware's keyboard service reports them.
#include "host/sdl/keymap.hpp"

#include <array>
#include <cstring>
#include <string>

#include "host/keys.hpp"
#include "host/output.hpp"

namespace sg::host {
namespace {

using machine::Key;

constexpr Key extended(uint8_t scan) {
  return {0, scan};
}

bool has(uint16_t modifiers, int mask) {
  return (modifiers & mask) != 0;
}

// The navigation keys (grey block, and the keypad without Num Lock): plain and with Ctrl. Scan 0
// with Ctrl: the PC keyboard's service reports nothing for that combination.
struct Navigation {
  uint8_t plain;
  uint8_t ctrl;
};

std::optional<Navigation> navigation_for(SDL_Keycode key) {
  switch (key) {
    case SDLK_HOME:
    case SDLK_KP_7:
      return Navigation{71, 119};
    case SDLK_UP:
    case SDLK_KP_8:
      return Navigation{kScanUp, 0};
    case SDLK_PAGEUP:
    case SDLK_KP_9:
      return Navigation{73, 132};
    case SDLK_LEFT:
    case SDLK_KP_4:
      return Navigation{kScanLeft, 115};
    case SDLK_RIGHT:
    case SDLK_KP_6:
      return Navigation{kScanRight, 116};
    case SDLK_END:
    case SDLK_KP_1:
      return Navigation{79, 117};
    case SDLK_DOWN:
    case SDLK_KP_2:
      return Navigation{kScanDown, 0};
    case SDLK_PAGEDOWN:
    case SDLK_KP_3:
      return Navigation{81, 118};
    case SDLK_INSERT:
    case SDLK_KP_0:
      return Navigation{82, 0};
    case SDLK_DELETE:
    case SDLK_KP_PERIOD:
      return Navigation{83, 0};
    default:
      return std::nullopt;
  }
}

// The keypad's digit keys and its point, with the character they type under Num Lock.
std::optional<char> keypad_character(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_0:
      return '0';
    case SDLK_KP_1:
      return '1';
    case SDLK_KP_2:
      return '2';
    case SDLK_KP_3:
      return '3';
    case SDLK_KP_4:
      return '4';
    case SDLK_KP_5:
      return '5';
    case SDLK_KP_6:
      return '6';
    case SDLK_KP_7:
      return '7';
    case SDLK_KP_8:
      return '8';
    case SDLK_KP_9:
      return '9';
    case SDLK_KP_PERIOD:
      return '.';
    default:
      return std::nullopt;
  }
}

// The scan code of a keypad key: its own position, not that of the digit row.
uint8_t keypad_scan(SDL_Keycode key) {
  if (key == SDLK_KP_5) return 76;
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
      return Key{27, scan};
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
  if (c >= 'a' && c <= 'z') return extended(scan);
  static constexpr char kDigitRow[] = "1234567890-=";
  if (c != 0) {
    if (const char* at = std::strchr(kDigitRow, c)) {
      return extended(static_cast<uint8_t>(120 + (at - kDigitRow)));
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

std::optional<Key> printable_key(SDL_Keycode key, uint16_t modifiers) {
  const char plain = static_cast<char>(key);
  const uint8_t scan = key_for_character(static_cast<unsigned char>(plain)).scan;
  if (scan == 0) return std::nullopt;
  if (has(modifiers, KMOD_CTRL)) return ctrl_character(plain, scan);
  if (has(modifiers, KMOD_ALT)) return alt_character(plain, scan);
  const bool letter = plain >= 'a' && plain <= 'z';
  const bool shift = has(modifiers, KMOD_SHIFT);
  const bool upper = letter ? shift != has(modifiers, KMOD_CAPS) : shift;
  const char c = upper ? shifted(plain) : plain;
  return Key{static_cast<uint8_t>(c), scan};
}

std::optional<Key> function_key(int number, uint16_t modifiers) {
  // F1..F10 plain 59..68, with Shift 84..93, with Ctrl 94..103, with Alt 104..113.
  int base = 59;
  if (has(modifiers, KMOD_ALT)) {
    base = 104;
  } else if (has(modifiers, KMOD_CTRL)) {
    base = 94;
  } else if (has(modifiers, KMOD_SHIFT)) {
    base = 84;
  }
  return extended(static_cast<uint8_t>(base + number - 1));
}

// Reads one code point from UTF-8 text; 0xFFFD for a malformed sequence.
char32_t next_code_point(std::string_view& text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 1;
  char32_t cp = lead;
  if (lead >= 0xF0) {
    length = 4;
    cp = lead & 0x07u;
  } else if (lead >= 0xE0) {
    length = 3;
    cp = lead & 0x0Fu;
  } else if (lead >= 0xC0) {
    length = 2;
    cp = lead & 0x1Fu;
  } else if (lead >= 0x80) {
    text.remove_prefix(1);
    return 0xFFFD;
  }
  if (length > text.size()) {
    text = {};
    return 0xFFFD;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) {
      text.remove_prefix(i);
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i) & 0x3Fu);
  }
  text.remove_prefix(length);
  return cp;
}

}  // namespace

WindowKey window_key_for(SDL_Keycode key, uint16_t modifiers) {
  switch (key) {
    case SDLK_F11:
      return WindowKey::ToggleFullscreen;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return has(modifiers, KMOD_ALT) ? WindowKey::ToggleFullscreen : WindowKey::None;
    case SDLK_F4:
      return has(modifiers, KMOD_ALT) ? WindowKey::Close : WindowKey::None;
    case SDLK_F12:
      return WindowKey::Screenshot;
    case SDLK_PAUSE:
      return WindowKey::Pause;
    default:
      return WindowKey::None;
  }
}

std::optional<Key> pc_key_for(SDL_Keycode key, uint16_t modifiers) {
  if (window_key_for(key, modifiers) != WindowKey::None) return std::nullopt;
  const bool ctrl = has(modifiers, KMOD_CTRL);
  const bool alt = has(modifiers, KMOD_ALT);
  const bool shift = has(modifiers, KMOD_SHIFT);

  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key{static_cast<uint8_t>(ctrl ? 10 : 13), 28};
    case SDLK_ESCAPE:
      return Key{27, 1};
    case SDLK_BACKSPACE:
      return Key{static_cast<uint8_t>(ctrl ? 127 : 8), 14};
    case SDLK_TAB:
      if (ctrl || alt) return std::nullopt;
      return shift ? extended(15) : Key{9, 15};
    case SDLK_KP_DIVIDE:
      return Key{'/', 53};
    case SDLK_KP_MULTIPLY:
      return Key{'*', 55};
    case SDLK_KP_MINUS:
      return Key{'-', 74};
    case SDLK_KP_PLUS:
      return Key{'+', 78};
    default:
      break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) return function_key(key - SDLK_F1 + 1, modifiers);

  // The keypad types digits when Num Lock is on, and Shift turns that round, as on the PC.
  if (const auto digit = keypad_character(key)) {
    const bool numeric = has(modifiers, KMOD_NUM) != shift;
    if (numeric && !ctrl && !alt) return Key{static_cast<uint8_t>(*digit), keypad_scan(key)};
    if (key == SDLK_KP_5) return std::nullopt;  // no arrow on the keypad's middle key
  }
  if (const auto nav = navigation_for(key)) {
    if (alt) return std::nullopt;
    if (ctrl) return nav->ctrl != 0 ? std::optional<Key>(extended(nav->ctrl)) : std::nullopt;
    return extended(nav->plain);
  }
  if (key >= ' ' && key < 127) return printable_key(key, modifiers);
  return std::nullopt;
}

bool takes_text_input(SDL_Keycode key, uint16_t modifiers) {
  if (has(modifiers, KMOD_CTRL) || has(modifiers, KMOD_LALT)) return false;
  if (key & SDLK_SCANCODE_MASK) return false;  // keypad, function and navigation keys
  return (key >= ' ' && key < 127) || key >= 128;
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

void KeyJoiner::key_down(SDL_Keycode key, uint16_t modifiers, std::vector<Key>& typed) {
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

void KeyJoiner::text_input(std::string_view utf8, std::vector<Key>& typed) {
  const After after = after_;
  after_ = After::Nothing;
  guess_.reset();
  if (after == After::IgnoreText) return;
  while (!utf8.empty()) {
    if (const auto key = key_for_code_point(next_code_point(utf8))) typed.push_back(*key);
  }
}

void KeyJoiner::ignore_press(std::vector<Key>& typed) {
  flush(typed);
  after_ = After::IgnoreText;
}

void KeyJoiner::flush(std::vector<Key>& typed) {
  if (after_ == After::TakeText && guess_) typed.push_back(*guess_);
  after_ = After::Nothing;
  guess_.reset();
}

}  // namespace sg::host
