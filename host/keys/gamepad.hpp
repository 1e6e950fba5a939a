// What a game controller types: the arrows from the d-pad and the left stick (repeating while
// held, as a keyboard's keys do), the other keys the game asks for from the buttons, and a digit
// chooser on the shoulder buttons so that the prompts can be answered from the pad alone.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/host.hpp"
#include "machine/key_buffer.hpp"

namespace sg::host {

struct PadEvent {
  enum class Kind {
    Key,           // type `key`
    Pause,         // pause or resume the game
    DigitChanged,  // the chooser now shows `digit`
  };
  Kind kind = Kind::Key;
  machine::Key key;
  int digit = 0;
  bool operator==(const PadEvent&) const = default;
};

// A controller's buttons by their place on a standard pad (the names of SDL's game controllers
// and the browser's standard gamepad layout agree on them).
enum class PadButton {
  A,
  B,
  X,
  Y,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Other,
};

// The left stick's axes, in the range -32768..32767 (negative: left, up).
enum class PadAxis { LeftX, LeftY, Other };

// One controller's buttons and sticks turned into key presses. Pure: the host feeds it the
// controller's events and the time, and acts on what comes out.
class PadKeys {
 public:
  // The stick holds a direction once it is pushed past kPressAt, and lets go of it once it comes
  // back inside kReleaseAt: the gap keeps a stick resting near the edge from flickering.
  static constexpr int kPressAt = 16'000;
  static constexpr int kReleaseAt = 10'000;
  // A held direction types its arrow at once, again after kRepeatDelayUs, then every
  // kRepeatEveryUs: a little slower than a battle pass, so held arrows do not pile up in the key
  // buffer and run on after the stick is let go.
  static constexpr int64_t kRepeatDelayUs = 500'000;
  static constexpr int64_t kRepeatEveryUs = machine::kDefaultPassPeriodUs * 5 / 4;
  // How long the digit chooser shows after a change.
  static constexpr int64_t kDigitShownUs = 2'000'000;

  void button(PadButton button, bool down, int64_t now_us, std::vector<PadEvent>& out);
  void axis(PadAxis axis, int value, int64_t now_us, std::vector<PadEvent>& out);
  // The repeats of held directions that have fallen due by now (at most one each, however late).
  void tick(int64_t now_us, std::vector<PadEvent>& out);
  // When the next repeat falls due; -1 when no direction is held.
  int64_t next_repeat_us() const;
  int digit() const { return digit_; }

 private:
  enum Direction { kUp, kDown, kLeft, kRight, kDirections };
  struct Held {
    bool dpad = false;
    bool stick = false;
    int64_t next_us = 0;
  };
  void set_held(Direction direction, bool dpad, bool stick, int64_t now_us,
                std::vector<PadEvent>& out);
  static int stick_state(int state, int value);

  std::array<Held, kDirections> held_{};
  int stick_x_ = 0;  // -1 left, 0 centre, 1 right
  int stick_y_ = 0;  // -1 up, 0 centre, 1 down
  int digit_ = 0;
};

}  // namespace sg::host
