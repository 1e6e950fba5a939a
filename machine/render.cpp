// Rendering of the adapter's text and graphics modes to RGB.
#include "machine/render.hpp"

#include "machine/font.hpp"
#include "machine/palette.hpp"

namespace sg::machine {
namespace {

uint32_t xrgb(uint8_t colour) {
  const Rgb c = kAdapterColours[colour & 15];
  return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

void render_graphics(const Video& video, Frame& frame) {
  frame.width = kGraphicsWidth;
  frame.height = kGraphicsHeight;
  frame.xrgb.resize(static_cast<std::size_t>(frame.width * frame.height));
  // Pixel colour 0 takes the background, since palette_colour is defined only for 1 to 3. Looking
  // the colours up once leaves a single table read per pixel.
  const uint32_t lut[4] = {
      xrgb(video.graphics_background),
      xrgb(palette_colour(video.palette, video.bright, 1)),
      xrgb(palette_colour(video.palette, video.bright, 2)),
      xrgb(palette_colour(video.palette, video.bright, 3)),
  };
  for (std::size_t i = 0; i < video.pixels.size(); ++i) frame.xrgb[i] = lut[video.pixels[i] & 3];
}

void render_text(const Video& video, bool blink_visible, bool cursor_visible, Frame& frame) {
  const int columns = columns_of(video.mode);
  frame.width = columns * 8;
  frame.height = kTextRows * 8;
  frame.xrgb.resize(static_cast<std::size_t>(frame.width * frame.height));
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const TextCell& cell = video.cell(row, column);
      // Bit 7 is spent on blinking, which leaves the background three bits, colours 0 to 7.
      // Attribute 0x9E is a blinking 14 on 1.
      const bool blinking = (cell.attribute & 0x80) != 0;
      const uint32_t fg = xrgb(cell.attribute & 15);
      const uint32_t bg = xrgb((cell.attribute >> 4) & 7);
      const bool show_glyph = !blinking || blink_visible;
      const bool cursor_here = cursor_visible && video.cursor_shown && row == video.cursor_row &&
                               column == video.cursor_column;
      for (int y = 0; y < 8; ++y) {
        // In the hidden blink phase the row has no bits set, so the whole cell shows its
        // background.
        uint8_t bits = show_glyph ? kFont[cell.character][static_cast<std::size_t>(y)] : 0;
        // This comes after the blink test, so the cursor stays visible over a hidden character. It
        // fills its rows with the cell's foreground; a start beyond the stop draws none.
        if (cursor_here && y >= video.cursor_start && y <= video.cursor_stop) bits = 0xFF;
        // Offset of the cell's left pixel in this scan line: row 2, column 3, y 5 at width 320
        // gives 21 * 320 + 24 = 6744.
        uint32_t* out =
            &frame.xrgb[static_cast<std::size_t>((row * 8 + y) * frame.width + column * 8)];
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
}

}  // namespace

void render_frame(const Video& video, bool blink_visible, bool cursor_visible, Frame& frame) {
  if (is_graphics(video.mode)) {
    render_graphics(video, frame);
  } else {
    render_text(video, blink_visible, cursor_visible, frame);
  }
}

}  // namespace sg::machine
