// A rectangle in pixels: of the window's output where the picture goes, or of the desktop.
#pragma once

namespace sg::host {

struct Area {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Area&) const = default;
};

}  // namespace sg::host
