// The window's icon: the project's drawn icon, built into the program.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace sg::host {

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top down, 4 bytes a pixel
};

// The built-in icon's pixels; empty if they cannot be decoded.
IconImage window_icon_image();

// Gives the window its icon (for the task bar and the window switcher); false if it could not.
bool set_window_icon(SDL_Window* window);

}  // namespace sg::host
