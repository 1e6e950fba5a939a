// The game controller: what each button and the sticks type, the repeat of held directions, the
// stick's dead zone and hysteresis, and a whole game answered from the pad alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/program.hpp"
#include "game/state.hpp"
#include "host/headless/headless_host.hpp"
#include "host/recording/script.hpp"
#include "host/sdl/gamepad.hpp"
#include "machine/machine.hpp"
#include "machine/scan_codes.hpp"
#include "platform/platform.hpp"

namespace sg::host {
namespace {

using machine::Key;
using Kind = PadEvent::Kind;

// A key pairs a character code with a scan code. The arrows below type no character, so theirs is
// 0 and the scan code alone tells them apart.
constexpr Key kEsc{27, 1};
constexpr Key kEnter{13, 28};
constexpr Key kUp{0, machine::code(machine::Scan::Up)};
constexpr Key kDown{0, machine::code(machine::Scan::Down)};
constexpr Key kLeft{0, machine::code(machine::Scan::Left)};
constexpr Key kRight{0, machine::code(machine::Scan::Right)};

// The last field carries the chosen digit in a DigitChanged event; a key event is expected to
// leave it at 0.
PadEvent key(Key k) {
  return {Kind::Key, k, 0};
}

// Press and release share one moment, so a direction is let go before a tick can repeat it. Both
// calls append to the same vector, so an event sent on release would show up as an extra one. The
// mapper is the caller's: a digit chosen here stays chosen for later presses.
std::vector<PadEvent> press(PadMapper& pad, SDL_GameControllerButton button, int64_t at_us = 0) {
  std::vector<PadEvent> out;
  pad.button(button, true, at_us, out);
  pad.button(button, false, at_us, out);
  return out;
}

TEST(PadButtons, TypeTheKeysTheGameAsksFor) {
  struct Case {
    const char* name = nullptr;
    SDL_GameControllerButton button = SDL_CONTROLLER_BUTTON_INVALID;
    PadEvent expected;
  };
  const Case cases[] = {
      {"A launches", SDL_CONTROLLER_BUTTON_A, key(kEsc)},
      {"B types the chosen digit (0 at first)", SDL_CONTROLLER_BUTTON_B, key({'0', 11})},
      {"X answers no", SDL_CONTROLLER_BUTTON_X, key({'n', 49})},
      {"Y answers yes", SDL_CONTROLLER_BUTTON_Y, key({'y', 21})},
      {"Start is Enter", SDL_CONTROLLER_BUTTON_START, key(kEnter)},
      {"Back is Backspace", SDL_CONTROLLER_BUTTON_BACK, key({8, 14})},
      {"Guide pauses", SDL_CONTROLLER_BUTTON_GUIDE, {Kind::Pause, {}, 0}},
      {"RB raises the digit", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {Kind::DigitChanged, {}, 1}},
      {"LB lowers it, round from 0 to 9",
       SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
       {Kind::DigitChanged, {}, 9}},
      {"the d-pad's up is the up arrow", SDL_CONTROLLER_BUTTON_DPAD_UP, key(kUp)},
      {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, key(kDown)},
      {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, key(kLeft)},
      {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, key(kRight)},
  };
  for (const Case& c : cases) {
    // A new mapper for each row, since the B, RB and LB rows count on the digit starting at 0: one
    // up gives 1, one down goes round to 9.
    PadMapper pad;
    const std::vector<PadEvent> out = press(pad, c.button);
    // Must stop the test on failure, because the next line reads out[0].
    ASSERT_EQ(out.size(), 1U) << c.name << ": one event for a press and its release";
    EXPECT_EQ(out[0], c.expected) << c.name;
  }
  PadMapper pad;
  EXPECT_TRUE(press(pad, SDL_CONTROLLER_BUTTON_RIGHTSTICK).empty())
      << "unused buttons type nothing";
}

TEST(PadDigits, TheShouldersChooseAndBTypes) {
  PadMapper pad;
  for (int i = 0; i < 4; ++i) press(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  EXPECT_EQ(pad.digit(), 4);
  // The scan code follows the number row, where 1 to 9 are 2 to 10 and 0 comes last as 11; so 4 is
  // typed with 5.
  EXPECT_EQ(press(pad, SDL_CONTROLLER_BUTTON_B), std::vector{key({'4', 5})});
  EXPECT_EQ(press(pad, SDL_CONTROLLER_BUTTON_B), std::vector{key({'4', 5})})
      << "the choice stays for the next prompt";
  // Six more steps from 4 make 10, one past the top digit, which lands on 0.
  for (int i = 0; i < 6; ++i) press(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  EXPECT_EQ(pad.digit(), 0) << "9 goes round to 0";
}

TEST(PadRepeat, AHeldDirectionRepeatsLikeAKeyboardKey) {
  PadMapper pad;
  std::vector<PadEvent> out;
  // The press at 1,000,000 us sets the first repeat 500,000 us later; after that one comes each
  // 50,000 us. The ticks below probe one microsecond before each due time and then the due time
  // itself.
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true, 1'000'000, out);
  EXPECT_EQ(out, std::vector{key(kRight)}) << "at once";
  out.clear();
  pad.tick(1'499'999, out);
  EXPECT_TRUE(out.empty()) << "nothing before the delay";
  pad.tick(1'500'000, out);
  EXPECT_EQ(out.size(), 1U) << "the first repeat after the delay";
  // The vector is not cleared between these ticks, so the sizes are running totals: still 1 here,
  // 2 after the next tick.
  pad.tick(1'549'999, out);
  EXPECT_EQ(out.size(), 1U);
  pad.tick(1'550'000, out);
  EXPECT_EQ(out.size(), 2U) << "then one every period";
  EXPECT_EQ(pad.next_repeat_us(), 1'600'000);
  // A host that comes back late types one repeat, not a burst to catch up.
  out.clear();
  // The repeat due at 1,600,000 is 7.4 s late, time enough for 149 repeats at the full rate. One
  // is typed, and the next is counted from this tick, not from the missed time: 9,000,000 +
  // 50,000.
  pad.tick(9'000'000, out);
  EXPECT_EQ(out.size(), 1U);
  EXPECT_EQ(pad.next_repeat_us(), 9'050'000);
  // Let go: no more.
  out.clear();
  // Released before the repeat due at 9,050,000, which must be dropped and not typed by the later
  // tick.
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false, 9'010'000, out);
  pad.tick(20'000'000, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(pad.next_repeat_us(), -1);
}

TEST(PadRepeat, ButtonsOtherThanDirectionsDoNotRepeat) {
  PadMapper pad;
  std::vector<PadEvent> out;
  pad.button(SDL_CONTROLLER_BUTTON_A, true, 0, out);
  // Ten times the delay of a held direction, so a repeat would surely have come by now.
  pad.tick(5'000'000, out);
  EXPECT_EQ(out, std::vector{key(kEsc)}) << "holding A launches once";
}

TEST(PadStick, HasADeadZoneAndHysteresis) {
  struct Step {
    int value;
    std::vector<PadEvent> expected;
    int64_t repeat_due;  // -1: no direction held afterwards
    const char* why;
  };
  const Step steps[] = {
      {8'000, {}, -1, "a stick at rest drifts a little: nothing"},
      {15'999, {}, -1, "short of the press point"},
      {16'000, {key(kRight)}, 500'000, "pushed far enough: right, at once"},
      {11'000, {}, 500'000, "eased back but outside the release point: still held"},
      {17'000, {}, 500'000, "pushed again while held: no second press"},
      {9'999, {}, -1, "inside the release point: let go"},
      {12'000, {}, -1, "between the points from rest: not pressed"},
      {-20'000, {key(kLeft)}, 500'000, "the other side"},
      {20'000, {key(kRight)}, 500'000, "straight across: left let go, right pressed"},
      {-32'768, {key(kLeft)}, 500'000, "the far end"},
  };
  // One mapper goes through all the steps, so their order matters: 11,000 stays held after a
  // press, while the larger 12,000 does nothing once the stick has been let go. Each step happens
  // at time 0, so a held direction is due at 500,000.
  PadMapper pad;
  for (const Step& step : steps) {
    std::vector<PadEvent> out;
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, step.value, 0, out);
    EXPECT_EQ(out, step.expected) << step.value << ": " << step.why;
    EXPECT_EQ(pad.next_repeat_us(), step.repeat_due) << step.value << ": " << step.why;
  }
  std::vector<PadEvent> out;
  // The horizontal axis is still held left from the last step; the vertical one is followed
  // separately and adds just its own arrow.
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -30'000, 0, out);
  EXPECT_EQ(out, std::vector{key(kUp)}) << "the vertical axis: up is negative";
  out.clear();
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 30'000, 0, out);
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30'000, 0, out);
  EXPECT_TRUE(out.empty()) << "the right stick and the triggers type nothing";
}

TEST(PadStick, TheDpadAndTheStickHoldTheSameArrow) {
  PadMapper pad;
  std::vector<PadEvent> out;
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true, 0, out);
  // The stick joins 100,000 us after the d-pad without restarting the delay: the repeat is still
  // due at 500,000, not 600,000, as the tick below shows.
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 30'000, 100'000, out);
  EXPECT_EQ(out, std::vector{key(kDown)}) << "already held by the d-pad: no second arrow";
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false, 200'000, out);
  pad.tick(500'000, out);
  EXPECT_EQ(out.size(), 2U) << "still held by the stick, so the repeat goes on";
  // Centred before the next repeat, due at 550,000, so the total must stay at 2.
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0, 520'000, out);
  pad.tick(5'000'000, out);
  EXPECT_EQ(out.size(), 2U) << "let go by both";
}

// ---- A whole game from the pad -----------------------------------------------------------------

// The keys a run of pad presses types, as script lines.
std::string typed_by(PadMapper& pad, const std::vector<SDL_GameControllerButton>& buttons) {
  std::string lines;
  for (const SDL_GameControllerButton button : buttons) {
    for (const PadEvent& event : press(pad, button)) {
      if (event.kind == Kind::Key) lines += "key " + key_name(event.key) + "\n";
    }
  }
  return lines;
}

TEST(PadOnly, PlaysAWholeGameFromTheHandicapToTheEnd) {
  using B = SDL_GameControllerButton;
  const B rb = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
  const B lb = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
  PadMapper pad;
  std::string script = "until 5=JUNIOR 10000\n";
  // Handicap 2: up to 3, back down to 2, type it, a wrong digit rubbed out, Enter.
  script += typed_by(pad, {rb, rb, rb, lb, SDL_CONTROLLER_BUTTON_B, rb, SDL_CONTROLLER_BUTTON_B,
                           SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START});
  script += "until WHAT SIZE 5000\nwait 100\n";
  // Warhead 5: two more steps up, then B.
  script += typed_by(pad, {rb, rb, SDL_CONTROLLER_BUTTON_B});
  script += "until PRESS ANY KEY 5000\nwait 100\n";
  script += typed_by(pad, {SDL_CONTROLLER_BUTTON_A});  // any key starts the battle
  script += "until NUV 5000\nwait 500\n";
  script += typed_by(pad, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_UP});
  script += typed_by(pad, {SDL_CONTROLLER_BUTTON_A});
  script += "until (Y/N) 900000\nwait 100\n";
  script += typed_by(pad, {SDL_CONTROLLER_BUTTON_X});  // no more
  script += "end\n";

  std::string error;
  auto parsed = parse_script(script, error);
  // Stops here on a bad script, as the parsed result is dereferenced and moved from below. The
  // script text is kept apart, so later failures can still print it.
  ASSERT_TRUE(parsed) << error << "\n" << script;
  machine::Machine machine;
  HeadlessHost host(machine, std::move(*parsed), {});
  game::GameState state;
  platform::Platform platform(machine, host);
  ASSERT_NO_THROW({
    game::program_start(platform, state);
    host.finish();
  }) << script;
  EXPECT_EQ(state.handicap, 2) << "typed with the digit chooser, a slip rubbed out with Back";
  // Also shows that the digit carried over between prompts: starting again from 0, two steps would
  // have typed 2.
  EXPECT_EQ(state.warhead_size, 5);
  EXPECT_EQ(state.key_text, "n") << "the end screen's question answered with X";
}

}  // namespace
}  // namespace sg::host
