// What a game controller types in the window: SDL's buttons and axes in the shared pad map's
// terms (host/keys/gamepad.hpp), which decides the keys.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/keys/gamepad.hpp"

namespace sg::host {

PadButton pad_button_for(SDL_GameControllerButton button);
PadAxis pad_axis_for(SDL_GameControllerAxis axis);

class PadMapper : public PadKeys {
 public:
  void button(SDL_GameControllerButton button, bool down, int64_t now_us,
              std::vector<PadEvent>& out) {
    PadKeys::button(pad_button_for(button), down, now_us, out);
  }
  void axis(SDL_GameControllerAxis axis, int value, int64_t now_us, std::vector<PadEvent>& out) {
    PadKeys::axis(pad_axis_for(axis), value, now_us, out);
  }
};

}  // namespace sg::host
