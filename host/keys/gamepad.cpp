// A game controller's buttons and sticks as key presses.
#include "host/keys/gamepad.hpp"

#include "host/keys/keymap.hpp"
#include "machine/scan_codes.hpp"

namespace sg::host {
namespace {

using machine::Key;

// Indexed by PadKeys::Direction, so the order must stay up, down, left, right.
constexpr Key kArrows[] = {
    machine::extended(machine::Scan::Up), machine::extended(machine::Scan::Down),
    machine::extended(machine::Scan::Left), machine::extended(machine::Scan::Right)};

PadEvent key_event(Key key) {
  return {PadEvent::Kind::Key, key, 0};
}

}  // namespace

// Between the two thresholds the old state decides: from 0, a value of 12000 stays 0, but after
// 17000 it stays 1 until the value falls to 10000 or less. A full swing to the other side changes
// sign directly, without passing 0.
int PadKeys::stick_state(int state, int value) {
  if (value <= -kPressAt) return -1;
  if (value >= kPressAt) return 1;
  if (state < 0 && value < -kReleaseAt) return -1;
  if (state > 0 && value > kReleaseAt) return 1;
  return 0;
}

// The d-pad and the stick share one hold per direction. Only the change from neither to either
// types an arrow and starts the repeat delay; a second source joining in, or one of two letting
// go, leaves the rhythm alone. Release types nothing.
void PadKeys::set_held(Direction direction, bool dpad, bool stick, int64_t now_us,
                       std::vector<PadEvent>& out) {
  Held& held = held_[direction];
  const bool was = held.dpad || held.stick;
  held.dpad = dpad;
  held.stick = stick;
  if (!was && (dpad || stick)) {
    out.push_back(key_event(kArrows[direction]));
    held.next_us = now_us + kRepeatDelayUs;
  }
}

void PadKeys::button(PadButton button, bool down, int64_t now_us, std::vector<PadEvent>& out) {
  // Passes the stick's own state back unchanged, so a d-pad release cannot end a hold the stick
  // still has.
  const auto direction = [&](Direction d) { set_held(d, down, held_[d].stick, now_us, out); };
  switch (button) {
    case PadButton::DpadUp:
      return direction(kUp);
    case PadButton::DpadDown:
      return direction(kDown);
    case PadButton::DpadLeft:
      return direction(kLeft);
    case PadButton::DpadRight:
      return direction(kRight);
    default:
      break;
  }
  // Only the directions need their releases; the other buttons act once, on the press.
  if (!down) return;
  switch (button) {
    case PadButton::A:
      out.push_back(key_event(machine::kEscKey));  // launch
      break;
    case PadButton::B:
      out.push_back(key_event(key_for_character(static_cast<unsigned char>('0' + digit_))));
      break;
    case PadButton::X:
      out.push_back(key_event(key_for_character('n')));
      break;
    case PadButton::Y:
      out.push_back(key_event(key_for_character('y')));
      break;
    case PadButton::Start:
      out.push_back(key_event(machine::kEnterKey));
      break;
    case PadButton::Back:
      out.push_back(key_event(machine::kBackspaceKey));
      break;
    case PadButton::Guide:
      out.push_back({PadEvent::Kind::Pause, {}, 0});
      break;
    case PadButton::LeftShoulder:
    case PadButton::RightShoulder:
      // Adding 9 modulo 10 steps back by one without going negative: 0 becomes 9, and 5 becomes 4.
      digit_ = (digit_ + (button == PadButton::RightShoulder ? 1 : 9)) % 10;
      out.push_back({PadEvent::Kind::DigitChanged, {}, digit_});
      break;
    default:
      break;
  }
}

void PadKeys::axis(PadAxis axis, int value, int64_t now_us, std::vector<PadEvent>& out) {
  if (axis == PadAxis::LeftX) {
    stick_x_ = stick_state(stick_x_, value);
    // Both directions are updated on each event, so a jump from left to right lets go of one and
    // presses the other.
    set_held(kLeft, held_[kLeft].dpad, stick_x_ < 0, now_us, out);
    set_held(kRight, held_[kRight].dpad, stick_x_ > 0, now_us, out);
  } else if (axis == PadAxis::LeftY) {
    stick_y_ = stick_state(stick_y_, value);
    set_held(kUp, held_[kUp].dpad, stick_y_ < 0, now_us, out);
    set_held(kDown, held_[kDown].dpad, stick_y_ > 0, now_us, out);
  }
}

void PadKeys::tick(int64_t now_us, std::vector<PadEvent>& out) {
  for (int d = 0; d < kDirections; ++d) {
    Held& held = held_[static_cast<size_t>(d)];
    if (!(held.dpad || held.stick) || now_us < held.next_us) continue;
    out.push_back(key_event(kArrows[d]));
    // Counted from the due time, not from now, so small delays in calling tick do not add up.
    held.next_us += kRepeatEveryUs;
    // Late (a busy or paused host): one repeat, not a burst to catch up.
    if (held.next_us <= now_us) held.next_us = now_us + kRepeatEveryUs;
  }
}

int64_t PadKeys::next_repeat_us() const {
  int64_t next = -1;
  for (const Held& held : held_) {
    // Directions not held keep an old next_us, which must not count. The result may already be
    // past when tick is overdue.
    if ((held.dpad || held.stick) && (next < 0 || held.next_us < next)) next = held.next_us;
  }
  return next;
}

}  // namespace sg::host
