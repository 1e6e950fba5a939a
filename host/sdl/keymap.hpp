// The window's keyboard events in the shared key map's terms: SDL's key codes and modifiers turned
// into key presses and modifier bits, as host/keys/dom_keys.hpp turns the page's; the shared key
// map (host/keys/keymap.hpp) decides what they type and which are the window's own keys.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/keys/keymap.hpp"
#include "machine/key_buffer.hpp"

namespace sg::host {

// The key press an SDL key code stands for (none for modifiers alone), and the shared key map's
// modifier bits for SDL_Keymod bits (Num Lock and Caps Lock included).
KeyPress key_press_for_sdl(SDL_Keycode key);
uint16_t modifiers_for_sdl(uint16_t sdl_modifiers);

// Pairs each key press with the desktop's text input that follows it (see PressTextJoiner).
class KeyJoiner {
 public:
  void key_down(SDL_Keycode key, uint16_t modifiers, std::vector<machine::Key>& typed) {
    joiner_.key_down(key_press_for_sdl(key), modifiers_for_sdl(modifiers), typed);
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
