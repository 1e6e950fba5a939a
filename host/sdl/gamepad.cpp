// SDL's game controller buttons and axes by the shared pad map's names.
#include "host/sdl/gamepad.hpp"

namespace sg::host {

// Translates SDL's controller buttons and axes into the PadButton and PadAxis values that
// PadMapper passes on to PadKeys. Both functions are stateless switches, so the result depends on
// the argument alone.
PadButton pad_button_for(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
      return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return PadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return PadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return PadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::DpadRight;
    default:
      // Buttons outside the cases above, SDL_CONTROLLER_BUTTON_INVALID among them, share this
      // value, so they can't be told apart afterwards.
      return PadButton::Other;
  }
}

PadAxis pad_axis_for(SDL_GameControllerAxis axis) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return PadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
      return PadAxis::LeftY;
    default:
      // The right stick and both triggers end up here, so of the analogue controls only the left
      // stick keeps an axis of its own.
      return PadAxis::Other;
  }
}

}  // namespace sg::host
