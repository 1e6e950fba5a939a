// What the sound device's callback plays, and when the device may rest.
#include "host/sdl/device_feed.hpp"

#include <algorithm>
#include <cstring>

namespace sg::host {

// Fills the device's buffers from the tone player and adds up the frames of unbroken silence. When
// they reach the rest delay, fill() returns true once; may_rest() then either sets closing_ for
// good or withdraws the request.
int64_t samples_for_ms(int rate, int ms) {
  return static_cast<int64_t>(rate) * ms / 1000;
}

DeviceFeed::DeviceFeed(machine::TonePlayer& player, int rate, float gain, int rest_after_ms)
    : player_(player),
      renderer_(player, rate, gain),
      rest_after_samples_(samples_for_ms(rate, std::max(1, rest_after_ms))) {}

bool DeviceFeed::fill(float* out, int frames) {
  if (closing_) {
    std::memset(out, 0, static_cast<size_t>(frames) * sizeof(float));
    return false;
  }
  renderer_.render(out, frames);
  if (player_.sounding()) {
    // rest_asked_ stays set here, since only may_rest() clears it, so a request still unanswered
    // isn't made twice.
    silent_samples_ = 0;
    return false;
  }
  silent_samples_ += frames;
  if (silent_samples_ < rest_after_samples_ || rest_asked_) return false;
  rest_asked_ = true;
  return true;
}

bool DeviceFeed::may_rest() {
  if (player_.sounding()) {
    silent_samples_ = 0;
    rest_asked_ = false;
    return false;
  }
  closing_ = true;
  return true;
}

}  // namespace sg::host
