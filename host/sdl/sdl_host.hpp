// The window host: the machine shown in a real window, keys from the keyboard and game
// controllers, tones on the audio device, real time; screenshots, pause, recording and replay.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/record.hpp"
#include "host/scaling.hpp"
#include "machine/host.hpp"
#include "machine/machine.hpp"

namespace sg::host {

struct SdlOptions {
  int scale = 0;  // 0: a window that fits the desktop comfortably
  bool fullscreen = false;
  int64_t pass_period_us = 40'000;
  bool mute = false;  // no audio device at all: the tones run silently on the wall clock
  int volume = 50;    // 0..100
  bool integer_scaling = false;
  Ratio aspect = kFourThree;
  bool scanlines = false;
  bool pause_on_focus_loss = false;
  Recorder* recorder = nullptr;  // when set, the run is recorded as it goes
  // A recorded run to play: live keys are ignored until it has run out.
  std::optional<std::vector<ReplayEvent>> replay;
  // When set, the machine's time of every frame shown is added to it (for tests).
  std::vector<int64_t>* frames_shown_us = nullptr;
};

// Opens the window (and the audio device, when it can); nullptr with a one-line error otherwise.
std::unique_ptr<machine::Host> open_sdl_host(machine::Machine& machine, const SdlOptions& options,
                                             std::string& error);

}  // namespace sg::host
