// The window's own small marks over the picture ("PAUSED", the gamepad's digit): a line of text
// in the adapter's font on a dark translucent box. Drawn by the window, never into the adapter.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace sg::host {

struct OverlayImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // 0xAARRGGBB, row-major, not premultiplied
};

constexpr int kOverlayPadding = 3;
constexpr uint32_t kOverlayInk = 0xFFFFFFFF;
constexpr uint32_t kOverlayBox = 0xC0000000;

// The text (code page 437 bytes) as one row of 8x8 glyphs with kOverlayPadding pixels of box
// around it.
OverlayImage overlay_image(std::string_view text);

}  // namespace sg::host
