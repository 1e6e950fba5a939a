// The speaker as sound: the tone player run on a count of samples, its square wave band-limited.
#pragma once

#include <cstdint>

#include "machine/tone_player.hpp"

namespace sg::host {

// The square's peak at full volume (its band-limited edges overshoot it by about a tenth), and
// the volume the hosts play at unless told otherwise, in percent.
constexpr float kSpeakerFullVolumePeak = 0.3F;
constexpr int kDefaultVolume = 50;
constexpr float amplitude_at_volume(int volume_percent) {
  return kSpeakerFullVolumePeak * static_cast<float>(volume_percent) / 100.0F;
}

// Renders the speaker as mono float samples at sample_rate, running the player on the count of
// samples: after S samples it has advanced exactly S * kTimerHz / sample_rate cycles (truncated),
// so the tones never drift from the device's clock. Each sample plays the speaker as it was at
// that sample's cycle, so entries change on the sample where they start. The square wave is
// band-limited (odd harmonics below the Nyquist limit), keeps its phase across pitch changes and
// ramps in and out over a couple of milliseconds. Used from one thread only (an audio
// thread, or whichever feeds the sound output).
class SpeakerRenderer {
 public:
  // When the square wave's tables (a megabyte, shared by every renderer) are built: with the
  // renderer (a host whose audio thread must not build them), or when the first tone plays (a
  // page, whose first picture must not wait for them; build_tables() may come sooner).
  enum class Tables { Now, AtFirstTone };
  // gain: the square wave's amplitude (0 silences it; the player still runs).
  SpeakerRenderer(machine::TonePlayer& player, int sample_rate, float gain,
                  Tables tables = Tables::Now);
  static void build_tables();
  void render(float* out, int frames);
  int64_t samples_rendered() const { return samples_; }
  int sample_rate() const { return rate_; }

 private:
  void synthesize(float* out, int frames, uint16_t divisor);

  machine::TonePlayer& player_;
  int rate_;
  float gain_;
  int64_t samples_ = 0;
  int64_t cycles_ = 0;
  double phase_ = 0.0;      // 0..1 through the current period
  double increment_ = 0.0;  // phase per sample of the pitch being played (or released)
  uint16_t divisor_ = 0;    // the pitch being played or released; 0 before any
  const float* table_ = nullptr;
  float envelope_ = 0.0F;
  float ramp_step_;
};

}  // namespace sg::host
