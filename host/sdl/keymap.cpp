// SDL's key codes and modifiers in the shared key map's terms.
#include "host/sdl/keymap.hpp"

namespace sg::host {

// Turns SDL key codes into either a named key or a character, and SDL's modifier mask into the
// shared map's bits. KeyJoiner runs both on each key down and gives the results to its
// PressTextJoiner. Neither function keeps state.
KeyPress key_press_for_sdl(SDL_Keycode key) {
  // Return, Escape, Backspace, Tab and Delete have control codes as their key codes, so they must
  // be matched before the test at the end discards such values.
  switch (key) {
    case SDLK_RETURN:
      return {NamedKey::Enter};
    case SDLK_ESCAPE:
      return {NamedKey::Escape};
    case SDLK_BACKSPACE:
      return {NamedKey::Backspace};
    case SDLK_TAB:
      return {NamedKey::Tab};
    case SDLK_UP:
      return {NamedKey::Up};
    case SDLK_DOWN:
      return {NamedKey::Down};
    case SDLK_LEFT:
      return {NamedKey::Left};
    case SDLK_RIGHT:
      return {NamedKey::Right};
    case SDLK_HOME:
      return {NamedKey::Home};
    case SDLK_END:
      return {NamedKey::End};
    case SDLK_PAGEUP:
      return {NamedKey::PageUp};
    case SDLK_PAGEDOWN:
      return {NamedKey::PageDown};
    case SDLK_INSERT:
      return {NamedKey::Insert};
    case SDLK_DELETE:
      return {NamedKey::Delete};
    case SDLK_PAUSE:
      return {NamedKey::Pause};
    case SDLK_KP_ENTER:
      return {NamedKey::KeypadEnter};
    case SDLK_KP_DIVIDE:
      return {NamedKey::KeypadDivide};
    case SDLK_KP_MULTIPLY:
      return {NamedKey::KeypadMultiply};
    case SDLK_KP_MINUS:
      return {NamedKey::KeypadMinus};
    case SDLK_KP_PLUS:
      return {NamedKey::KeypadPlus};
    case SDLK_KP_PERIOD:
      return {NamedKey::KeypadPeriod};
    case SDLK_KP_0:
      return {NamedKey::Keypad0};
    default:
      break;
  }
  // SDL numbers F1..F12 and the keypad's 1..9 in order.
  if (key >= SDLK_F1 && key <= SDLK_F12) {
    // Needs F1 to F12 to be consecutive in NamedKey too: SDLK_F3 is 2 past SDLK_F1, giving F1 + 2.
    return {static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (key - SDLK_F1))};
  }
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
    // Keypad 0 has its own case above because SDL numbers it after 9, not before 1.
    return {static_cast<NamedKey>(static_cast<int>(NamedKey::Keypad1) + (key - SDLK_KP_1))};
  }
  // Keys that stand for a character have that character as their code; the others are marked.
  if ((key & SDLK_SCANCODE_MASK) != 0 || key < ' ' || key == 127) return {};
  return {NamedKey::None, static_cast<char32_t>(key)};
}

uint16_t modifiers_for_sdl(uint16_t sdl_modifiers) {
  uint16_t bits = 0;
  // KMOD_SHIFT and KMOD_CTRL cover the left and right keys together, while the two Alts stay
  // separate bits.
  if ((sdl_modifiers & KMOD_SHIFT) != 0) bits |= kModShift;
  if ((sdl_modifiers & KMOD_CTRL) != 0) bits |= kModCtrl;
  if ((sdl_modifiers & KMOD_LALT) != 0) bits |= kModLeftAlt;
  if ((sdl_modifiers & KMOD_RALT) != 0) bits |= kModRightAlt;
  if ((sdl_modifiers & KMOD_CAPS) != 0) bits |= kModCapsLock;
  if ((sdl_modifiers & KMOD_NUM) != 0) bits |= kModNumLock;
  return bits;
}

}  // namespace sg::host
