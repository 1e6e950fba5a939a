// The window host: the machine shown in a real window, keys from the keyboard and game
// controllers, tones on the audio device, real time; screenshots, pause, recording and replay.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/picture/scaling.hpp"
#include "host/picture/window_rect.hpp"
#include "host/recording/record.hpp"
#include "host/sound/speaker.hpp"
#include "machine/host.hpp"
#include "machine/machine.hpp"

namespace sg::host {

struct SdlOptions {
  int scale = 0;  // 0: the remembered window, else one that fits the desktop comfortably
  // Where the window was left last time: its size when no scale is asked for, and its place.
  std::optional<WindowRect> window;
  bool fullscreen = false;
  int64_t pass_period_us = machine::kDefaultPassPeriodUs;
  bool mute = false;            // no audio device at all: the tones run silently on the wall clock
  int volume = kDefaultVolume;  // 0..100
  bool integer_scaling = false;
  Ratio aspect = kFourThree;
  bool scanlines = false;
  bool pause_on_focus_loss = false;
  // Held arrows repeat on the host's own clock (false: the desktop's repeat, for every key).
  bool host_key_repeat = true;
  // When set, given the window's last size, place and fullscreen state as the window closes.
  WindowLeft* left = nullptr;
  Recorder* recorder = nullptr;  // when set, the run is recorded as it goes
  // A recorded run to play: live keys are ignored until it has run out.
  std::optional<std::vector<ReplayEvent>> replay;
  // When set, told of each game that ends while no recording plays (Host::game_ended).
  std::function<void(const machine::GameEnd&)> game_ended;
  // When set, the machine's time of every frame shown is added to it (for tests).
  std::vector<int64_t>* frames_shown_us = nullptr;
};

// Opens the window (and the audio device, when it can); nullptr with a one-line error otherwise.
std::unique_ptr<machine::Host> open_sdl_host(machine::Machine& machine, const SdlOptions& options,
                                             std::string& error);

}  // namespace sg::host
