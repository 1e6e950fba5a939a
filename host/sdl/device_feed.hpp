// What the sound device's callback plays, and when the device may rest: the speaker rendered on
// the device's clock, and the silence counted on that clock until it is long enough to close the
// device. Free of SDL, so that its decisions can be followed buffer by buffer.
#pragma once

#include <cstdint>
#include <optional>

#include "host/sound/speaker.hpp"
#include "machine/tone_player.hpp"

namespace sg::host {

// Samples in ms milliseconds at rate samples a second.
int64_t samples_for_ms(int rate, int ms);

class DeviceFeed {
 public:
  // A device opened at rate: the renderer goes on from the player's clock where any before it
  // left it.
  DeviceFeed(machine::TonePlayer& player, int rate, float gain, int rest_after_ms);

  // The callback's work: fills out with the next frames. True once a silence has lasted the rest
  // delay (each silence asks once): the keeper is to rest the device.
  bool fill(float* out, int frames);

  // The keeper's, while the callback is held off: true when the device may close, after which
  // the callback plays silence and leaves the player alone (a tone queued from then on waits,
  // whole, for the next opening). False when a tone sounds again: the silence that asked is over,
  // and the next one counts from nothing and asks again.
  bool may_rest();

  int64_t rest_after_samples() const { return rest_after_samples_; }

 private:
  machine::TonePlayer& player_;
  SpeakerRenderer renderer_;
  int64_t rest_after_samples_;
  int64_t silent_samples_ = 0;
  bool rest_asked_ = false;
  bool closing_ = false;
};

}  // namespace sg::host
