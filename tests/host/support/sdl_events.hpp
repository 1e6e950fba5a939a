// Events as the desktop would send them to the window, made up for the SDL host tests: a key
// pressed, or a change to the window (shown, hidden, focus gained or lost ...).
#pragma once

#include <SDL.h>

namespace sg::host::testing {

inline SDL_Event key_event(SDL_Keycode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  event.key.state = SDL_PRESSED;
  return event;
}

inline SDL_Event window_event(SDL_WindowEventID id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = static_cast<Uint8>(id);
  return event;
}

// Into SDL's queue, for the host to take at its next look.
inline void push_key(SDL_Keycode key) {
  SDL_Event event = key_event(key);
  SDL_PushEvent(&event);
}

inline void push_window_event(SDL_WindowEventID id) {
  SDL_Event event = window_event(id);
  SDL_PushEvent(&event);
}

}  // namespace sg::host::testing
