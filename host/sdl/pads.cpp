// The window's game controllers: opening, closing and their events.
#include "host/sdl/pads.hpp"

namespace sg::host {

// Keeps an open controller and its own mapper for each SDL instance id in pads_. Device events add
// and remove entries, while button and axis events go to the mapper of the controller that sent
// them. Between events, tick lets the mappers append their repeats, and next_repeat_us finds the
// earliest one due.
bool SdlPads::handle(const SDL_Event& event, int64_t now_us, std::vector<PadEvent>& out) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // Here which is a device index; in the removed event it is an instance id, the key of pads_.
      add(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      remove(event.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // Input from a controller not in pads_ appends nothing but still counts as handled.
      if (auto it = pads_.find(event.cbutton.which); it != pads_.end()) {
        it->second.mapper.button(static_cast<SDL_GameControllerButton>(event.cbutton.button),
                                 event.type == SDL_CONTROLLERBUTTONDOWN, now_us, out);
      }
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (auto it = pads_.find(event.caxis.which); it != pads_.end()) {
        it->second.mapper.axis(static_cast<SDL_GameControllerAxis>(event.caxis.axis),
                               event.caxis.value, now_us, out);
      }
      return true;
    default:
      return false;
  }
}

void SdlPads::tick(int64_t now_us, std::vector<PadEvent>& out) {
  for (auto& [id, pad] : pads_) pad.mapper.tick(now_us, out);
}

int64_t SdlPads::next_repeat_us() const {
  int64_t next = -1;
  for (const auto& [id, pad] : pads_) {
    const int64_t due = pad.mapper.next_repeat_us();
    // A negative due is skipped: -1, 500 and 300 give 300.
    if (due >= 0 && (next < 0 || due < next)) next = due;
  }
  return next;
}

void SdlPads::close_all() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  // Emptied so that the destructor's call cannot close the same pointers twice.
  pads_.clear();
}

void SdlPads::add(int device_index) {
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (!controller) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (pads_.count(id) != 0) {
    SDL_GameControllerClose(controller);  // one already open: SDL counts its openings
    return;
  }
  pads_[id].controller = controller;
}

void SdlPads::remove(SDL_JoystickID id) {
  const auto it = pads_.find(id);
  if (it == pads_.end()) return;
  SDL_GameControllerClose(it->second.controller);
  pads_.erase(it);
}

}  // namespace sg::host
