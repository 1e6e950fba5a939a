// The services' shared context: the machine, the host, and each service's own state.
#pragma once

#include <cstdint>

#include "machine/host.hpp"
#include "machine/machine.hpp"
#include "platform/draw_macro.hpp"
#include "platform/graphics.hpp"
#include "platform/numbers.hpp"
#include "platform/screen.hpp"
#include "platform/sound.hpp"

namespace sg::platform {

using machine::KeyWait;

struct Platform {
  // Brings the services up in their program-start state (start_screen).
  Platform(machine::Machine& machine_in, machine::Host& host_in);
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  machine::Machine& machine;
  machine::Host& host;
  ScreenState screen;
  GraphicsState graphics;
  DrawMacroState draw;
  MusicState music;
  RandomState random;
  TextVariables texts;
  KeyWait key_wait = KeyWait::None;
};

}  // namespace sg::platform
