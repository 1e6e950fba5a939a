// The geometry of the picture in the window.
#include "host/sdl/scaling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sg::host {
namespace {

int factor(int frame, int area, int max_texture) {
  if (frame <= 0) return 1;
  int f = std::max(1, (area + frame - 1) / frame);
  if (max_texture > 0) f = std::min(f, std::max(1, max_texture / frame));
  return f;
}

// Shapes within this (as a logarithm: about 12%) of the wanted one count as right.
constexpr double kShapeTolerance = 0.12;

}  // namespace

Area picture_area(int output_w, int output_h, Ratio ratio) {
  if (output_w <= 0 || output_h <= 0 || ratio.num <= 0 || ratio.den <= 0) return {};
  int64_t w = output_w;
  // Rounded to the nearest row, halves up.
  int64_t h = (w * ratio.den * 2 + ratio.num) / (2 * ratio.num);
  if (h > output_h) {
    h = output_h;
    w = std::min<int64_t>(output_w, (h * ratio.num * 2 + ratio.den) / (2 * ratio.den));
  }
  return {static_cast<int>((output_w - w) / 2), static_cast<int>((output_h - h) / 2),
          static_cast<int>(w), static_cast<int>(h)};
}

Area integer_area(int frame_w, int frame_h, int output_w, int output_h, Ratio ratio) {
  if (frame_w <= 0 || frame_h <= 0 || output_w < frame_w || output_h < frame_h || ratio.num <= 0 ||
      ratio.den <= 0) {
    return picture_area(output_w, output_h, ratio);
  }
  const double wanted = static_cast<double>(ratio.num) / ratio.den;
  const auto error = [&](int sx, int sy) {
    return std::abs(
        std::log(static_cast<double>(sx) * frame_w / (static_cast<double>(sy) * frame_h) / wanted));
  };
  int best_x = 0;
  int best_y = 0;
  double best_error = 0.0;
  for (int sy = output_h / frame_h; sy >= 1; --sy) {
    // The whole numbers either side of the width factor the shape wants, that fit.
    const double ideal = wanted * frame_h * sy / frame_w;
    int row_x = 0;
    double row_error = 0.0;
    for (const double candidate : {std::floor(ideal), std::ceil(ideal)}) {
      const int sx = std::max(1, static_cast<int>(candidate));
      if (static_cast<int64_t>(sx) * frame_w > output_w) continue;
      if (row_x == 0 || error(sx, sy) < row_error) {
        row_x = sx;
        row_error = error(sx, sy);
      }
    }
    if (row_x == 0) continue;
    // Taller ones come first, so a shorter one must be closer in shape to win.
    if (best_x == 0 || row_error < best_error - 1e-9) {
      best_x = row_x;
      best_y = sy;
      best_error = row_error;
    }
    if (row_error <= kShapeTolerance) break;
  }
  const int w = best_x * frame_w;
  const int h = best_y * frame_h;
  return {(output_w - w) / 2, (output_h - h) / 2, w, h};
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
