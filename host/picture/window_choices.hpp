// The player's choices for the window, as the command line and the settings file give them and
// the window host opens with them; nothing here knows a window library.
#pragma once

#include <optional>

#include "host/picture/scaling.hpp"
#include "host/picture/window_rect.hpp"
#include "host/sound/speaker.hpp"

namespace sg::host {

struct WindowChoices {
  int scale = 0;  // 0: the remembered window, else one that fits the desktop comfortably
  // Where the window was left last time: its size when no scale is asked for, and its place.
  std::optional<WindowRect> remembered;
  bool fullscreen = false;
  bool mute = false;            // no audio device at all: the tones run silently on the wall clock
  int volume = kDefaultVolume;  // 0..100
  bool integer_scaling = false;
  Ratio aspect = kFourThree;
  bool scanlines = false;
  bool pause_on_focus_loss = false;
  // Held arrows repeat on the host's own clock (false: the desktop's repeat, for every key).
  bool host_key_repeat = true;
  bool operator==(const WindowChoices&) const = default;
};

}  // namespace sg::host
