// The window's size and place on the desktop.
#include "host/sdl/window_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace sg::host {
namespace {

constexpr int kFrameW = 320;
constexpr int kFrameH = 200;
constexpr int kMaxScale = 10;

int available_w(const Area& usable) {
  return usable.w - 2 * kFrameSide;
}
int available_h(const Area& usable) {
  return usable.h - kFrameTop - kFrameSide;
}

}  // namespace

WindowSize window_size_for(int scale, int aspect_num, int aspect_den, bool integer_scaling) {
  scale = std::clamp(scale, 1, kMaxScale);
  if (aspect_num <= 0 || aspect_den <= 0) aspect_num = aspect_den = 1;
  const int w = kFrameW * scale;
  if (!integer_scaling) return {w, w * aspect_den / aspect_num};
  // Rows of whole pixels: the whole number either side of the ideal height factor whose shape is
  // nearer the wanted one (compared as ratios, so 1.2 and 1.333 are as far apart as 1.333 and
  // 1.48).
  const double wanted = static_cast<double>(aspect_num) / aspect_den;
  const double ideal = static_cast<double>(w) / (wanted * kFrameH);
  int best = 1;
  double best_error = 0.0;
  for (const double candidate : {std::floor(ideal), std::ceil(ideal)}) {
    const int rows = std::max(1, static_cast<int>(candidate));
    const double error =
        std::abs(std::log(static_cast<double>(w) / (static_cast<double>(rows) * kFrameH) / wanted));
    if (candidate == std::floor(ideal) || error < best_error - 1e-9) {
      best = rows;
      best_error = error;
    }
  }
  return {w, best * kFrameH};
}

int fitting_scale(int wanted, int aspect_num, int aspect_den, bool integer_scaling,
                  const Area& usable) {
  for (int scale = std::clamp(wanted, 1, kMaxScale); scale > 1; --scale) {
    const WindowSize size = window_size_for(scale, aspect_num, aspect_den, integer_scaling);
    if (size.w <= available_w(usable) && size.h <= available_h(usable)) return scale;
  }
  return 1;
}

WindowSize fit_size(WindowSize size, const Area& usable) {
  return {std::max(1, std::min(size.w, available_w(usable))),
          std::max(1, std::min(size.h, available_h(usable)))};
}

WindowPoint place_window(WindowSize size, const Area& usable, std::optional<WindowPoint> wanted) {
  const int spare_w = available_w(usable) - size.w;
  const int spare_h = available_h(usable) - size.h;
  WindowPoint at = wanted.value_or(WindowPoint{usable.x + spare_w / 2, usable.y + spare_h / 2});
  // Right and bottom first, so that a window larger than the area ends with its top-left on it.
  at.x = std::max(std::min(at.x, usable.x + spare_w), usable.x);
  at.y = std::max(std::min(at.y, usable.y + spare_h), usable.y);
  return at;
}

}  // namespace sg::host
