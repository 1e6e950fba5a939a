// A window's size and place on the desktop, as the command line, the settings file and the
// window host all hold it.
#pragma once

namespace sg::host {

// The window's inside: its size and, where known, its place (where its frame's top-left corner
// is).
struct WindowRect {
  int w = 0;
  int h = 0;
  bool placed = false;
  int x = 0;
  int y = 0;
  bool operator==(const WindowRect&) const = default;
};

// The window as it was when it closed, for the next run to open it the same.
struct WindowLeft {
  WindowRect windowed;  // out of fullscreen, even when it closed in fullscreen
  bool fullscreen = false;
  bool operator==(const WindowLeft&) const = default;
};

}  // namespace sg::host
