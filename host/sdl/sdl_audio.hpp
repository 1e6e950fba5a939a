// The speaker on the audio device: the tone player runs on the device's own clock (counted in
// samples) and its speaker is rendered as a band-limited square wave.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/speaker.hpp"
#include "machine/tone_player.hpp"

namespace sg::host {

struct SdlAudioOptions {
  bool mute = false;
  int volume = 50;  // 0..100
};

class SdlAudio {
 public:
  // Opens the default audio device (initialising SDL's audio subsystem if needed) and starts
  // playing; nullptr with a one-line reason when no device can be opened.
  static std::unique_ptr<SdlAudio> open(machine::TonePlayer& player, const SdlAudioOptions& options,
                                        std::string& error);
  virtual ~SdlAudio() = default;
  // False once the device has gone away; the host then runs the player on the wall clock.
  virtual bool running() const = 0;
  // The device's rate; it is fed mono 32-bit float samples (SDL converts where it must).
  virtual int sample_rate() const = 0;
  // Stops asking for samples (the tone player stands still with it) or starts again.
  virtual void set_paused(bool paused) = 0;
};

}  // namespace sg::host
