// The window host: the machine shown in a real window, keys from the keyboard, tones on the audio
// device, real time.
#pragma once

#include <memory>
#include <string>

#include "machine/host.hpp"
#include "machine/machine.hpp"

namespace sg::host {

struct SdlOptions {
  int scale = 0;  // 0: a window that fits the desktop comfortably
  bool fullscreen = false;
  int64_t pass_period_us = 40'000;
  bool mute = false;
  int volume = 50;  // 0..100
};

// Opens the window (and the audio device, when it can); nullptr with a one-line error otherwise.
std::unique_ptr<machine::Host> open_sdl_host(machine::Machine& machine, const SdlOptions& options,
                                             std::string& error);

}  // namespace sg::host
