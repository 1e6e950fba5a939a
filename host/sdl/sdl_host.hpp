// The window host: the machine shown in a real window, keys from the keyboard and game
// controllers, tones on the audio device, real time; screenshots, pause, recording and replay.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/picture/window_choices.hpp"
#include "host/picture/window_rect.hpp"
#include "host/recording/record.hpp"
#include "machine/host.hpp"
#include "machine/machine.hpp"

namespace sg::host {

struct SdlOptions {
  WindowChoices window;  // the player's: size, place, picture, sound and keys
  int64_t pass_period_us = machine::kDefaultPassPeriodUs;
  // When set, given the window's last size, place and fullscreen state as the window closes.
  WindowLeft* left = nullptr;
  Recorder* recorder = nullptr;  // when set, the run is recorded as it goes
  // A recorded run to play: live keys are ignored until it has run out.
  std::optional<std::vector<ReplayEvent>> replay;
  // When set, told of each game that ends while no recording plays (Host::game_ended).
  std::function<void(const machine::GameEnd&)> game_ended;
  // When set, the machine's time of every frame shown is added to it (for tests).
  std::vector<int64_t>* frames_shown_us = nullptr;
  // When set, the host's clock (for tests): it moves only as the host sleeps, straight to the
  // moment the host would wake, so that when frames are shown depends on nothing but the host.
  int64_t* stepped_clock_us = nullptr;
  // Called when the display goes from under the window (the X server has ended, or cut the
  // program off as another client destroyed its window), up to the moment the window has closed:
  // the library beneath is ending the program then and there, so the run cannot unwind. `left`
  // has been set (when asked for); what is called must keep what the run keeps at its end (the
  // recording's quit, the settings) and end the program itself.
  std::function<void()> display_lost;
};

// Opens the window (and the audio device, when it can); nullptr with a one-line error otherwise.
std::unique_ptr<machine::Host> open_sdl_host(machine::Machine& machine, const SdlOptions& options,
                                             std::string& error);

}  // namespace sg::host
