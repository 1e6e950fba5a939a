// Sound: single tones and the music macro language, both through the speaker's tone queue.
#pragma once

#include <string_view>

namespace sg::platform {

struct Platform;

enum class MusicStyle { Normal, Legato, Staccato };

// Settings shared by every play_music call (and the mode by sound_tone), for the whole run.
struct MusicState {
  bool background = false;
  int octave = 4;   // 0..6
  int length = 4;   // 1..64
  int tempo = 120;  // 32..255 quarter notes a minute
  MusicStyle style = MusicStyle::Normal;
};

// frequency_hz >= 37; duration in clock ticks, 0 <= duration < 65536; 0 stops all sound.
void sound_tone(Platform& p, int frequency_hz, float duration_ticks);
void play_music(Platform& p, std::string_view commands);
// Empties the queue and silences the speaker.
void stop_sound(Platform& p);

}  // namespace sg::platform
