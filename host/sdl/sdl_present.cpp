// The window host's pictures: the frame shown in the window, and screenshots of it.
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "host/sdl/screenshot.hpp"
#include "host/sdl/sdl_host_impl.hpp"
#include "machine/render.hpp"

namespace sg::host {

// Renders the adapter's picture as it is now; shows it when a pixel differs from the one on the
// screen, or when the window must be painted again whatever it shows (exposed, resized, a mark
// shown or gone). The program marks the screen changed for changes undone before a frame is due
// (the sight taken off and put back in the same place): those cost a comparison, not a frame.
void SdlHost::present(int64_t now) {
  rendered_.render(machine_.video, now, frame_);
  bool repaint = force_present_;
  force_present_ = false;
  if (digit_shown_until_us_ >= 0 && now >= digit_shown_until_us_) {
    digit_shown_until_us_ = -1;
    repaint = true;
  }
  if (painter_->take(frame_)) repaint = true;
  if (!repaint) return;
  last_present_us_ = now;
  std::string digit_mark;
  if (digit_shown_until_us_ >= 0) {
    digit_mark = "DIGIT " + std::to_string(shown_digit_) + " - B TYPES IT";
  }
  if (painter_->paint(paused() ? "PAUSED" : "", digit_mark) && options_.frames_shown_us) {
    options_.frames_shown_us->push_back(now_us());
  }
}

void SdlHost::take_screenshot() {
  // The picture as shown, at the adapter's own resolution.
  const int64_t now = now_us();
  machine::Frame frame;
  machine::render_frame(machine_.video, phase_visible(now, kBlinkHalfUs),
                        phase_visible(now, kCursorHalfUs), frame);
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  char folder[4096];
  std::string saved;
  std::string error;
  if (!getcwd(folder, sizeof folder)) {
    std::fprintf(stderr, "skyward-guard: cannot save a screenshot: no current folder\n");
  } else if (save_screenshot(frame, folder, local, saved, error)) {
    std::printf("skyward-guard: screenshot saved as %s\n", saved.c_str());
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "skyward-guard: %s\n", error.c_str());
  }
}

}  // namespace sg::host
