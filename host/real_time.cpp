// The picture a real-time host rendered last, with the blink phases it was rendered in.
#include "host/real_time.hpp"

namespace sg::host {

void RenderedPicture::render(const machine::Video& video, int64_t now_us, machine::Frame& frame) {
  blink_ = phase_visible(now_us, kBlinkHalfUs);
  cursor_ = phase_visible(now_us, kCursorHalfUs);
  machine::render_frame(video, blink_, cursor_, frame);
  revision_ = video.revision;
  has_cursor_ = !machine::is_graphics(video.mode) && video.cursor_shown;
  has_blinking_text_ = false;
  if (machine::is_graphics(video.mode)) return;
  const int columns = machine::columns_of(video.mode);
  for (int row = 0; row < machine::kTextRows && !has_blinking_text_; ++row) {
    for (int column = 0; column < columns; ++column) {
      if (video.cell(row, column).attribute & 0x80) {
        has_blinking_text_ = true;
        break;
      }
    }
  }
}

}  // namespace sg::host
