// The window host's events: keys, the window's changes and game controllers.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/keys/keymap.hpp"
#include "host/sdl/sdl_host_impl.hpp"
#include "machine/scan_codes.hpp"

namespace sg::host {
namespace {

// The keys a player holds down in the game: the arrows that steer the sight (from the keypad
// too). Every other key is a single choice (a launch, a digit, an answer) that a repeat would
// type twice, the second time into whatever the game asks next.
bool repeats_when_held(const machine::Key& key) {
  using machine::Scan;
  return machine::is_extended(key, Scan::Up) || machine::is_extended(key, Scan::Left) ||
         machine::is_extended(key, Scan::Right) || machine::is_extended(key, Scan::Down);
}

}  // namespace

void SdlHost::drain_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) handle_event(event);
  joiner_.flush(keys_.typed());
  repeater_.tick(now_us(), keys_.typed());
  pad_events_.clear();
  pads_.tick(now_us(), pad_events_);
  act_on_pad(pad_events_);
  deliver_keys();
}

void SdlHost::handle_key_down(const SDL_KeyboardEvent& key_event) {
  const SDL_Keycode key = key_event.keysym.sym;
  const uint16_t modifiers = key_event.keysym.mod;
  const KeyPress press = key_press_for_sdl(key);
  const uint16_t bits = modifiers_for_sdl(modifiers);
  const bool first = key_event.repeat == 0;
  switch (window_key_for(press, bits)) {
    case WindowKey::Close:
      throw machine::ProgramExit(0);
    case WindowKey::ToggleFullscreen:
      if (first) toggle_fullscreen();
      break;
    case WindowKey::Screenshot:
      if (first) take_screenshot();
      break;
    case WindowKey::Pause:
      if (first) toggle_pause();
      break;
    case WindowKey::None:
      break;
  }
  if (options_.window.host_key_repeat) {
    if (!first) {
      // The desktop's repeat: the host repeats the held arrows itself, at its own rate.
      joiner_.ignore_press(keys_.typed());
      return;
    }
    if (const auto pc_key = pc_key_for(press, bits); pc_key && repeats_when_held(*pc_key)) {
      repeater_.press(key, *pc_key, now_us());
    }
  }
  joiner_.key_down(key, modifiers, keys_.typed());
}

void SdlHost::handle_event(const SDL_Event& event) {
  pad_events_.clear();
  if (pads_.handle(event, now_us(), pad_events_)) {
    act_on_pad(pad_events_);
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      throw machine::ProgramExit(0);
    case SDL_KEYDOWN:
      handle_key_down(event.key);
      break;
    case SDL_KEYUP:
      repeater_.release(event.key.keysym.sym);
      break;
    case SDL_TEXTINPUT:
      joiner_.text_input(event.text.text, keys_.typed());
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          throw machine::ProgramExit(0);
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          minimized_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          minimized_ = false;
          force_present_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          force_present_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // The releases of keys held now go to another window.
          repeater_.release_all();
          if (options_.window.pause_on_focus_loss) looked_away();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          // A pause asked for with the Pause key lasts until that key ends it.
          came_back();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      force_present_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      if (painter_) painter_->destroy_textures();
      force_present_ = true;
      break;
    default:
      // SDL_AUDIODEVICEREMOVED among them: service() sees that the device no longer runs and
      // keeps the tones going silently.
      break;
  }
}

void SdlHost::act_on_pad(const std::vector<PadEvent>& events) {
  for (const PadEvent& event : events) {
    switch (event.kind) {
      case PadEvent::Kind::Key:
        if (!paused()) keys_.type(event.key);
        break;
      case PadEvent::Kind::Pause:
        toggle_pause();
        break;
      case PadEvent::Kind::DigitChanged:
        shown_digit_ = event.digit;
        digit_shown_until_us_ = now_us() + PadKeys::kDigitShownUs;
        force_present_ = true;
        break;
    }
  }
}

}  // namespace sg::host
