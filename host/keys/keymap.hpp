// What a host's key presses mean, whatever reports them: PC key pairs (character code, scan code)
// for the program, and the few keys a host keeps for itself. Each host names its keys as
// KeyPress values and its modifiers as KeyModifier bits; the meaning is decided here, once.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/key_buffer.hpp"

namespace sg::host {

// The keys that type no character of their own, by the PC keyboard's names.
enum class NamedKey : uint8_t {
  None,
  Enter,
  Escape,
  Backspace,
  Tab,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  Pause,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  KeypadEnter,
  KeypadDivide,
  KeypadMultiply,
  KeypadMinus,
  KeypadPlus,
  KeypadPeriod,
  Keypad0,
  Keypad1,
  Keypad2,
  Keypad3,
  Keypad4,
  Keypad5,
  Keypad6,
  Keypad7,
  Keypad8,
  Keypad9,
};

// One key: named, or a key of the main block by the character it types unshifted on a US layout
// (a code point of 128 and above: a key of another layout with no US counterpart).
struct KeyPress {
  NamedKey named = NamedKey::None;
  char32_t character = 0;
};

// Modifier bits, with the lock states.
enum KeyModifier : uint16_t {
  kModShift = 1,
  kModCtrl = 2,
  kModLeftAlt = 4,
  kModRightAlt = 8,
  kModCapsLock = 16,
  kModNumLock = 32,
};
constexpr uint16_t kModAlt = kModLeftAlt | kModRightAlt;

// Keys a host acts on itself; they never reach the program.
enum class WindowKey {
  None,
  ToggleFullscreen,  // F11, Alt+Enter
  Close,             // Alt+F4, where no window manager has taken it: ends the program
  Screenshot,        // F12: the picture saved as a PNG
  Pause,             // Pause: the whole machine stands still until it is pressed again
};

WindowKey window_key_for(KeyPress key, uint16_t modifiers);

// The PC key pair that a key press with these modifiers types, on a US layout; nullopt for keys
// that type nothing (window keys, combinations the PC keyboard ignores).
std::optional<machine::Key> pc_key_for(KeyPress key, uint16_t modifiers);

// Whether the character of this key press is better taken from the text the host's platform
// makes of it, which knows the keyboard layout: plain and shifted printable keys (not the keypad,
// not with Ctrl or left Alt, whose codes are the PC keyboard's own).
bool takes_text_input(KeyPress key, uint16_t modifiers);

// The key that types a printable ASCII character on a US keyboard: the character and the scan
// code of the key it sits on (scan code 0 for any other character).
machine::Key key_for_character(unsigned char c);

// The key that types a character given as a Unicode code point: printable ASCII with its US scan
// code, the other code page 437 characters with scan code 0.
std::optional<machine::Key> key_for_code_point(char32_t code_point);

// Reads one code point from UTF-8 text and removes it; 0xFFFD for a malformed sequence.
char32_t next_code_point(std::string_view& text);

// Pairs each key press with the text the platform makes of it (the event that follows it), so
// that every press types exactly one key: a printable press takes its character from the text,
// any other press ignores the text that may follow it. Text with no press before it (an input
// method's) types its characters on their own.
class PressTextJoiner {
 public:
  void key_down(KeyPress key, uint16_t modifiers, std::vector<machine::Key>& typed);
  void text_input(std::string_view utf8, std::vector<machine::Key>& typed);
  // A press that types nothing (a repeat the host leaves out): the text made of it is left out too.
  void ignore_press(std::vector<machine::Key>& typed);
  // The events so far have all been seen: a press still waiting for its text types its own guess.
  void flush(std::vector<machine::Key>& typed);

 private:
  enum class After { Nothing, TakeText, IgnoreText };
  After after_ = After::Nothing;
  std::optional<machine::Key> guess_;
};

}  // namespace sg::host
