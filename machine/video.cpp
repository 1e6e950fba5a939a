// The stand-in colour graphics adapter.
#include "machine/video.hpp"

namespace sg::machine {

int columns_of(AdapterMode mode) {
  switch (mode) {
    case AdapterMode::Text40Grey:
    case AdapterMode::Text40:
    case AdapterMode::Graphics320:
    case AdapterMode::Graphics320Grey:
      return 40;
    default:
      return 80;
  }
}

void switch_mode(Video& video, AdapterMode mode) {
  video.mode = mode;
  video.cells.fill(TextCell{});
  video.pixels.fill(0);
  video.cursor_row = 0;
  video.cursor_column = 0;
  // Runs even when the mode is unchanged, because the cells and pixels were cleared. Palette,
  // background, border and the cursor's shape and visibility carry over from before.
  video.touch();
}

}  // namespace sg::machine
