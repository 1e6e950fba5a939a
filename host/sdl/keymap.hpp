// What the window's keys mean: SDL's key codes and modifiers turned into the hosts' shared key
// map (host/keymap.hpp), which decides the PC key pairs and the window's own keys.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/keymap.hpp"
#include "machine/key_buffer.hpp"

namespace sg::host {

// The shared key map's names for an SDL key code, and its bits for SDL_Keymod bits.
KeyPress key_press_for(SDL_Keycode key);
uint16_t modifiers_for(uint16_t sdl_modifiers);

WindowKey window_key_for(SDL_Keycode key, uint16_t modifiers);

// The PC key pair that a key press with these modifiers (SDL_Keymod bits, Num Lock and Caps Lock
// included) types, on a US layout; nullopt for keys that type nothing (modifiers alone, window
// keys, combinations the PC keyboard ignores).
std::optional<machine::Key> pc_key_for(SDL_Keycode key, uint16_t modifiers);

// Whether the character of this key press is better taken from the desktop's text input.
bool takes_text_input(SDL_Keycode key, uint16_t modifiers);

// Pairs each key press with the desktop's text input that follows it (see PressTextJoiner).
class KeyJoiner {
 public:
  void key_down(SDL_Keycode key, uint16_t modifiers, std::vector<machine::Key>& typed) {
    joiner_.key_down(key_press_for(key), modifiers_for(modifiers), typed);
  }
  void text_input(std::string_view utf8, std::vector<machine::Key>& typed) {
    joiner_.text_input(utf8, typed);
  }
  // A press that types nothing (a desktop's repeat that the host leaves out): the text the
  // desktop makes of it is left out too.
  void ignore_press(std::vector<machine::Key>& typed) { joiner_.ignore_press(typed); }
  void flush(std::vector<machine::Key>& typed) { joiner_.flush(typed); }

 private:
  PressTextJoiner joiner_;
};

}  // namespace sg::host
