// The screens before a battle: the handicap entry and the briefing with the warhead choice.
#include "game/flow/setup_screens.hpp"

#include "game/drawing.hpp"
#include "platform/keyboard.hpp"
#include "platform/numbers.hpp"
#include "platform/screen.hpp"

namespace sg::game {

namespace {

// Draws the text screens that come before a battle and stores the player's two choices in
// GameState. handicap_screen reads a typed number into handicap; briefing_screens shows the
// instructions, polls until a key gives warhead_size, then shows the controls and waits for a key.
// The order matters: the warhead question stands on the instructions screen, which controls_screen
// clears.
constexpr int kWhite = 7;
constexpr int kGreen = 2;
constexpr int kYellow = 14;
// In text mode a foreground of 16 or more is the colour 16 below it, blinking: 20 is 16 + 4 (red),
// 21 is 16 + 5 (magenta).
constexpr int kBlinkingRed = 20;
constexpr int kBlinkingMagenta = 21;

void line(platform::Platform& p, std::string_view text) {
  platform::print_text(p, text, true);
}

// One row of the controls screen: a blinking key sign, then its meaning in white.
void control_row(platform::Platform& p, std::string_view sign, std::string_view meaning) {
  platform::set_colour(p, kBlinkingRed);
  platform::print_text(p, sign, false);
  platform::set_colour(p, kWhite);
  line(p, meaning);
}

void instructions_screen(platform::Platform& p) {
  platform::set_screen_mode(p, 0, 1);
  platform::set_colour(p, 1, 0);
  platform::set_width(p, 40);
  platform::hide_key_line(p);
  platform::clear_screen(p);

  platform::set_colour(p, kBlinkingMagenta);
  write_at(p, 1, 10, "HALOVANT-SKYWARD-GUARD");
  platform::set_colour(p, kWhite);
  write_at(p, 4, 5, "You are the commander of an");
  write_at(p, 5, 3, "anti-ballistic missile defense system.");
  write_at(p, 6, 3, "Your mission is to defend the ZOR");
  write_at(p, 7, 3, "East coast sites from the enemy.");
  write_at(p, 9, 5, "The enemy has 12 missiles to fire");
  write_at(p, 10, 3, "at your 6 locations.  Your missiles");
  write_at(p, 11, 3, "will destroy his if within range.");
  write_at(p, 12, 3, "You may choose the megatonnage of");
  write_at(p, 13, 3, "your missiles, but will get a higher");
  write_at(p, 14, 3, "score with smaller warhead sizes.");
  write_at(p, 15, 3, "The ememy does have MIRV capability.");
  write_at(p, 18, 3, "WHAT SIZE (3-9) WARHEAD DO YOU WANT?:");
  write_at(p, 20, 3, "       3=SMALL (EXPERT)");
  platform::set_colour(p, kGreen);
  write_at(p, 21, 3, "       4=NORMAL(GOOD)");
  platform::set_colour(p, kWhite);
  write_at(p, 22, 3, "       5=BIG   (BEGINNER)");
  write_at(p, 23, 3, "       9=WOW!  (CHICKEN)");
}

void choose_warhead(platform::Platform& p, GameState& s) {
  const platform::KeyWaitScope waits(p, platform::KeyWait::Digit);
  // Drops keys typed ahead, so that one pressed before the question was on screen cannot answer
  // it.
  platform::flush_key_buffer(p);
  for (;;) {
    s.key_text = platform::read_key(p);
    // Empty text means no key was ready; await_key then waits before the next poll, so the loop
    // does not spin.
    if (s.key_text.empty()) {
      platform::await_key(p);
      continue;
    }
    // A result of 0 leaves warhead_size as it was and polls again: there is no default and no way
    // past the question without a size.
    if (const int16_t size = warhead_choice(s.key_text); size > 0) {
      s.warhead_size = size;
      return;
    }
  }
}

void controls_screen(platform::Platform& p) {
  platform::clear_screen(p);
  platform::locate(p, 3, 18);
  platform::set_screen_mode(p, 0, 1);
  // Too long for the 23 columns left on row 3: the service starts it on row 4.
  line(p, " **** MISSILE CONTROLS FOR ZARN ****");
  write_at(p, 6, 3, "YOU CONTROL THE TARGET AREA OF YOUR");
  line(p, "ABM'S THRU THE USE OF THE DIRECTIONAL");
  line(p, "KEYS:");
  line(p, "");
  // The signs 0x18 to 0x1B are the up, down, right and left arrows of the PC character set.
  control_row(p, "\x18", "  -RAISES SIGHTS");
  control_row(p, "\x19", "  -LOWERS SIGHTS");
  control_row(p, "\x1A", "  -MOVES SIGHTS TO RIGHT");
  control_row(p, "\x1B", "  -MOVES SIGHTS TO LEFT");
  control_row(p, "(Esc)", " -KEY LAUNCHES MISSILES");
  write_at(p, 23, 5, "PRESS ANY KEY TO BEGIN....GOOD LUCK!", false);
}

}  // namespace

int16_t warhead_choice(std::string_view key_text) {
  // The sign is tested before rounding, so zero and negative numbers both give 0, which
  // choose_warhead takes as no choice: "4" gives 4, "0" gives 0.
  const double value = platform::text_to_number(key_text);
  if (value > 0) return platform::round_to_int(static_cast<float>(value));
  return 0;
}

void handicap_screen(platform::Platform& p, GameState& s) {
  platform::clear_screen(p);
  platform::set_screen_mode(p, 0, 1);

  write_at(p, 3, 10, "Before we begin....");
  platform::set_colour(p, kYellow);
  write_at(p, 6, 3, "ENEMY ROCKET PERFORMANCE HANDICAP:");
  platform::set_colour(p, kWhite);
  line(p, "");
  line(p, "  0=MISSION-IMPOSSIBLE  1=VERY FAST");
  line(p, "");
  // Printed without a line end, because the green choice that follows shares this row and needs
  // its own colour setting.
  platform::print_text(p, "  2=EXPERT            ", false);
  platform::set_colour(p, kGreen);
  line(p, "  3=NORMAL");
  line(p, "");
  platform::set_colour(p, kWhite);
  // Stored as typed: the screen offers 0 to 5 but nothing holds the player to it.
  s.handicap = platform::input_number(p, "  4=PRACTICE            5=JUNIOR   ", true, false);
}

void briefing_screens(platform::Platform& p, GameState& s) {
  instructions_screen(p);
  choose_warhead(p, s);
  controls_screen(p);
  platform::wait_key(p);
}

}  // namespace sg::game
