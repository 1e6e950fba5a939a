// The speaker on the audio device: the tone player runs on the device's own clock (counted in
// samples) and its speaker is rendered as a band-limited square wave. After a stretch of silence
// the device rests (is closed) and it opens again for the next tone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/sound/speaker.hpp"
#include "machine/tone_player.hpp"

namespace sg::host {

struct SdlAudioOptions {
  bool mute = false;
  int volume = 50;  // 0..100
  // Silence on the device's clock after which it rests. A paused device still runs SDL's audio
  // thread (it mixes silence), so resting closes it. A tune's rests are entries of the player,
  // and a program's tones in a row follow each other within a block, so neither closes it; an
  // open device costs a point or more of a core with a sound server, so it does not wait long
  // after the last tone (the next is heard whole all the same, as late as the device opens).
  int rest_after_ms = 300;
  // An SDL event type pushed after the device has played a block, when asked for with
  // wake_after_block(); 0 for none.
  uint32_t wake_event = 0;
};

class SdlAudio {
 public:
  // Opens the default audio device (initialising SDL's audio subsystem if needed) and starts
  // playing; nullptr with a one-line reason when no device can be opened.
  static std::unique_ptr<SdlAudio> open(machine::TonePlayer& player, const SdlAudioOptions& options,
                                        std::string& error);
  virtual ~SdlAudio() = default;
  // False once the device has gone away (or could not open again after a rest); the host then
  // runs the player on the wall clock.
  virtual bool running() const = 0;
  // The device's rate; it is fed mono 32-bit float samples (SDL converts where it must).
  virtual int sample_rate() const = 0;
  // Stops asking for samples (the tone player stands still with it) or starts again.
  virtual void set_paused(bool paused) = 0;
  // Called from the host's loop, cheap when nothing is to do: a tone that sounds while the device
  // rests opens it again. The player stands still while the device rests, so the tone is heard
  // whole from its start, as late as the device takes to open (not on this thread: the game runs
  // on meanwhile).
  virtual void wake_for_tones() = 0;
  // The next block played pushes the wake event: a host waiting for the tones sleeps until the
  // player's clock has moved, instead of looking again and again. False without a wake event.
  virtual bool wake_after_block() = 0;
  // The device is closed after a silence (for tests and measurements).
  virtual bool resting() const = 0;
};

}  // namespace sg::host
