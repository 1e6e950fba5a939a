// The geometry of the picture in the window.
#include "host/sdl/scaling.hpp"

#include <algorithm>
#include <cstdint>

namespace sg::host {
namespace {

int factor(int frame, int area, int max_texture) {
  if (frame <= 0) return 1;
  int f = std::max(1, (area + frame - 1) / frame);
  if (max_texture > 0) f = std::min(f, std::max(1, max_texture / frame));
  return f;
}

}  // namespace

Area picture_area(int output_w, int output_h) {
  if (output_w <= 0 || output_h <= 0) return {};
  int64_t w = output_w;
  int64_t h = (w * 3 + 2) / 4;
  if (h > output_h) {
    h = output_h;
    w = std::min<int64_t>(output_w, (h * 4 + 1) / 3);
  }
  return {static_cast<int>((output_w - w) / 2), static_cast<int>((output_h - h) / 2),
          static_cast<int>(w), static_cast<int>(h)};
}

Prescale prescale_for(int frame_w, int frame_h, const Area& area, int max_texture_w,
                      int max_texture_h) {
  return {factor(frame_w, area.w, max_texture_w), factor(frame_h, area.h, max_texture_h)};
}

int default_window_scale(int desktop_w, int desktop_h) {
  // Four fifths of the desktop leaves room for panels and the window's frame.
  const int by_width = desktop_w * 4 / 5 / 320;
  const int by_height = desktop_h * 4 / 5 / 240;
  return std::clamp(std::min(by_width, by_height), 1, 10);
}

}  // namespace sg::host
