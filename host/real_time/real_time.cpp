// The picture a real-time host rendered last, with the blink phases it was rendered in; the
// waits every real-time host makes alike.
#include "host/real_time/real_time.hpp"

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

void RealTimeHost::wait_for_input() {
  service();
  if (machine_.keys.empty()) {
    keys_.end_replay_if_over(true);
    idle_until(now_us() + (keys_.replaying() ? kReplayInputWaitUs : input_wait_us()));
    service();
  }
  keys_.count_wait();
}

void RealTimeHost::wait_for_tones(const std::function<bool(const machine::TonePlayer&)>& done) {
  service();
  while (!done(machine_.tones)) {
    const int64_t cycles = machine_.tones.cycles_to_next_event();
    if (cycles < 0) break;  // nothing sounds: nothing more will change
    idle_until(tones_wake_us(cycles));
    service();
  }
  keys_.count_wait();
}

// The sound's clock moves in blocks, near but not on the host's clock: sleep half the time
// left, then look again.
int64_t RealTimeHost::tones_wake_us(int64_t cycles_left) {
  const int64_t left_us = cycles_left * 1'000'000 / machine::kTimerHz;
  return now_us() + std::max(kToneLookUs, left_us / 2);
}

}  // namespace sg::host
