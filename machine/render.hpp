// Turns the adapter's state into a picture of RGB pixels, as every host shows or saves it.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/video.hpp"

namespace sg::machine {

struct Frame {
  int width = 0;               // 320, or 640 in the 80-column text mode
  int height = 0;              // 200
  std::vector<uint32_t> xrgb;  // 0x00RRGGBB, row-major
};

// blink_visible: phase of blinking text (attribute bit 7); cursor_visible: phase of the cursor.
void render_frame(const Video& video, bool blink_visible, bool cursor_visible, Frame& frame);

}  // namespace sg::machine
