// Where the window opens and how large: a size the desktop's usable area holds with the window's
// frame, a place that keeps the title bar on the screen, and with whole-number scaling a size
// whose whole multiples give the picture's shape.
#pragma once

#include <optional>

#include "host/picture/area.hpp"

namespace sg::host {

struct WindowSize {
  int w = 0;
  int h = 0;
  bool operator==(const WindowSize&) const = default;
};

struct WindowPoint {
  int x = 0;
  int y = 0;
  bool operator==(const WindowPoint&) const = default;
};

// Room kept for a window manager's frame: the size of the frame is known only once the window is
// shown, and the title bar above it must still be on the screen.
constexpr int kFrameTop = 40;
constexpr int kFrameSide = 4;

// The window for a scale: 320 pixels wide times the scale, the height of the picture's shape
// (aspect_num:aspect_den). With whole-number scaling, the height is the whole multiple of the
// 200 rows that comes nearest that shape (scale 3 at 4:3: 960x800, each pixel 3 by 4).
WindowSize window_size_for(int scale, int aspect_num, int aspect_den, bool integer_scaling);

// The largest scale up to `wanted` (at least 1) whose window and frame fit the usable area.
int fitting_scale(int wanted, int aspect_num, int aspect_den, bool integer_scaling,
                  const Area& usable);

// The size kept within the usable area, frame included (never below 1x1).
WindowSize fit_size(WindowSize size, const Area& usable);

// Where the window opens, as a window manager takes it: the top-left corner of the window's frame
// (without a window manager, of the window itself). At `wanted` where given, else centred with
// its frame; moved as little as needed to keep the frame on the usable area, and its top-left
// there when the window is too large for it, so that the title bar is always on the screen.
WindowPoint place_window(WindowSize size, const Area& usable, std::optional<WindowPoint> wanted);

}  // namespace sg::host
