// The game controllers plugged into the window, by SDL's instance ids: opened as they arrive,
// closed as they go, their events turned into the shared pad map's key presses.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <vector>

#include "host/sdl/gamepad.hpp"

namespace sg::host {

class SdlPads {
 public:
  SdlPads() = default;
  ~SdlPads() { close_all(); }
  SdlPads(const SdlPads&) = delete;
  SdlPads& operator=(const SdlPads&) = delete;

  // A controller's event (added, removed, a button, an axis): appends what it types to out.
  // Returns false for any other event.
  bool handle(const SDL_Event& event, int64_t now_us, std::vector<PadEvent>& out);
  // The repeats of held directions that have fallen due, on every controller.
  void tick(int64_t now_us, std::vector<PadEvent>& out);
  // When the next repeat falls due; -1 when nothing is held.
  int64_t next_repeat_us() const;
  // Closes every controller (before SDL itself is shut down).
  void close_all();

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    PadMapper mapper;
  };
  void add(int device_index);
  void remove(SDL_JoystickID id);

  std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace sg::host
