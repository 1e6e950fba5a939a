// The window's text marks, drawn with the adapter's font.
#include "host/sdl/overlay.hpp"

#include "machine/font.hpp"

namespace sg::host {

// Builds a one-line text image in memory by filling it with the box colour and then overwriting
// the pixels set in each glyph. Six characters give 6 * 8 + 2 * 3 = 54 by 14 pixels; an empty text
// gives a bare 6 by 14 box.
OverlayImage overlay_image(std::string_view text) {
  OverlayImage image;
  image.width = static_cast<int>(text.size()) * 8 + 2 * kOverlayPadding;
  image.height = 8 + 2 * kOverlayPadding;
  image.argb.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height),
                    kOverlayBox);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto& glyph = machine::kFont[static_cast<unsigned char>(text[i])];
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        // The top bit of a row byte is its leftmost pixel.
        if ((glyph[static_cast<size_t>(row)] & (0x80 >> column)) == 0) continue;
        const int x = kOverlayPadding + static_cast<int>(i) * 8 + column;
        const int y = kOverlayPadding + row;
        image.argb[static_cast<size_t>(y * image.width + x)] = kOverlayInk;
      }
    }
  }
  return image;
}

}  // namespace sg::host
