// The window's icon.
#include "host/sdl/window_icon.hpp"

#include <png.h>

#include "host/sdl/window_icon_png.hpp"

namespace sg::host {

IconImage window_icon_image() {
  // libpng's simplified reader needs the struct zeroed and its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, kWindowIconPng, sizeof kWindowIconPng)) return {};
  // The format is chosen between the two read calls, because PNG_IMAGE_SIZE depends on it: with
  // RGBA, a 32x32 icon takes 32 * 32 * 4 = 4096 bytes.
  image.format = PNG_FORMAT_RGBA;
  IconImage icon;
  icon.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  icon.width = static_cast<int>(image.width);
  icon.height = static_cast<int>(image.height);
  return icon;
}

bool set_window_icon(SDL_Window* window) {
  IconImage icon = window_icon_image();
  if (icon.rgba.empty()) return false;
  // The surface borrows icon.rgba instead of copying it, so the vector must outlive the surface.
  // The pitch of width * 4 matches the unpadded rows that a row stride of 0 made libpng write.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      icon.rgba.data(), icon.width, icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return false;
  SDL_SetWindowIcon(window, surface);  // the window keeps a copy
  SDL_FreeSurface(surface);
  return true;
}

}  // namespace sg::host
