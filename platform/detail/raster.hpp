// Pixel-level drawing shared by the graphics services and the drawing macro language; none of
// these checks the mode or tells the adapter that the picture changed.
#pragma once

#include <string_view>

#include "machine/video.hpp"
#include "platform/graphics.hpp"

namespace sg::platform::detail {

// Tells the adapter once, when a service ends (also when it ends by a fault), that the picture
// may have changed.
class TouchOnExit {
 public:
  explicit TouchOnExit(machine::Video& video) : video_(video) {}
  TouchOnExit(const TouchOnExit&) = delete;
  TouchOnExit& operator=(const TouchOnExit&) = delete;
  ~TouchOnExit() { video_.touch(); }

 private:
  machine::Video& video_;
};

// Moves a point that is off the screen to the nearest edge on each axis.
Point clamp_to_screen(Point point);

// The line rule: both ends clamped, both drawn, every pixel set to `colour`.
void plot_line(machine::Video& video, Point start, Point end, int colour);

// "Illegal function call" unless the adapter is in the graphics mode.
void require_graphics(const Platform& p, std::string_view where);

// An omitted colour (-1) is 3; any other value outside 0..3 is "Illegal function call".
int resolve_colour(int colour, std::string_view where);

}  // namespace sg::platform::detail
