// What the window's keys mean: PC key pairs (character code, scan code) for the program, and the
// few keys the window keeps for itself.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/key_buffer.hpp"

namespace sg::host {

// Keys the window acts on itself; they never reach the program.
enum class WindowKey {
  None,
  ToggleFullscreen,  // F11, Alt+Enter
  Close,             // Alt+F4, where no window manager has taken it: ends the program
  Screenshot,        // F12: the picture saved as a PNG
  Pause,             // Pause: the whole machine stands still until it is pressed again
};

WindowKey window_key_for(SDL_Keycode key, uint16_t modifiers);

// The PC key pair that a key press with these modifiers (SDL_Keymod bits, Num Lock and Caps Lock
// included) types, on a US layout; nullopt for keys that type nothing (modifiers alone, window
// keys, combinations the PC keyboard ignores).
std::optional<machine::Key> pc_key_for(SDL_Keycode key, uint16_t modifiers);

// Whether the character of this key press is better taken from the desktop's text input, which
// knows the keyboard layout: plain and shifted printable keys (not the keypad, not with Ctrl or
// left Alt, whose codes are the PC keyboard's own).
bool takes_text_input(SDL_Keycode key, uint16_t modifiers);

// Pairs each key press with the text the desktop makes of it (the event that follows it), so that
// every press types exactly one key: a printable press takes its character from the text, any
// other press ignores the text that may follow it. Text with no press before it (an input
// method's) types its characters on their own.
class KeyJoiner {
 public:
  void key_down(SDL_Keycode key, uint16_t modifiers, std::vector<machine::Key>& typed);
  void text_input(std::string_view utf8, std::vector<machine::Key>& typed);
  // A press that types nothing (a desktop's repeat that the host leaves out): the text the
  // desktop makes of it is left out too.
  void ignore_press(std::vector<machine::Key>& typed);
  // The events so far have all been seen: a press still waiting for its text types its own guess.
  void flush(std::vector<machine::Key>& typed);

 private:
  enum class After { Nothing, TakeText, IgnoreText };
  After after_ = After::Nothing;
  std::optional<machine::Key> guess_;
};

// The key that types a character given by the desktop as a Unicode code point: printable ASCII
// with its US scan code, the other code page 437 characters with scan code 0.
std::optional<machine::Key> key_for_code_point(char32_t code_point);

}  // namespace sg::host
