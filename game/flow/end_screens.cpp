// The end-of-battle screens: scores, the high score, and what follows.
#include "game/flow/end_screens.hpp"

#include "game/drawing.hpp"
#include "platform/keyboard.hpp"
#include "platform/screen.hpp"
#include "platform/sound.hpp"

namespace sg::game {

namespace {

// Polls until an answer comes; every other key is read and dropped.
Answer wait_answer(platform::Platform& p, GameState& s) {
  const platform::KeyWaitScope waits(p, platform::KeyWait::YesNo);
  for (;;) {
    s.key_text = platform::read_key(p);
    if (s.key_text.empty()) {
      platform::await_key(p);
      continue;
    }
    if (const Answer answer = yes_no(s.key_text); answer != Answer::Other) return answer;
  }
}

}  // namespace

Answer yes_no(std::string_view key_text) {
  if (key_text == "Y" || key_text == "y") return Answer::Yes;
  if (key_text == "N" || key_text == "n") return Answer::No;
  return Answer::Other;
}

float settled_high_score(float score, float high_score) {
  return score > high_score ? score : high_score;
}

int16_t lowered_handicap(int16_t handicap) {
  // Worked out wider than 16 bits so that the lowest typed value cannot overflow.
  const int lowered = handicap - 1;
  return static_cast<int16_t>(lowered < 0 ? 0 : lowered);
}

int16_t standing_cities(const GameState& s) {
  int16_t count = 0;
  for (const City& city : s.city_table) count = static_cast<int16_t>(count + city.alive);
  return count;
}

Phase defeat_screen(platform::Platform& p, GameState& s) {
  platform::clear_screen(p);
  // Red background, palette 1: white on red.
  platform::set_colour(p, 4, 7);
  write_at(p, 6, 9, "YOU SHOULD BE DEMOTED!");
  write_at(p, 10, 5, "ALL CITIES HAVE BEEN DESTROYED");
  // Settled before it is shown, so a new best shows on both rows.
  s.high_score = settled_high_score(s.score, s.high_score);
  write_at(p, 15, 6, "YOUR SCORE IS ", false);
  platform::print_number(p, s.score, false);
  platform::print_text(p, " POINTS.", true);
  write_at(p, 17, 2, "THE HIGHEST SCORE TODAY IS ", false);
  platform::print_number(p, s.high_score, false);
  platform::print_text(p, " POINTS.", true);
  // The line end on row 24 scrolls the whole screen up a row; kept as the old screen did it.
  write_at(p, 24, 5, "DO YOU WISH TO PLAY AGAIN (Y/N)?");
  p.host.game_ended({false, s.score, s.handicap, s.warhead_size});

  return wait_answer(p, s) == Answer::Yes ? Phase::Battle : Phase::End;
}

Phase victory_screen(platform::Platform& p, GameState& s) {
  const int16_t cities = standing_cities(s);
  platform::clear_screen(p);
  // Light blue background with the bright set of palette 1: bright white on light blue.
  platform::set_colour(p, 9, 7);
  // In the background: the screen goes on while it plays, in whatever octave and length the
  // last melody left.
  platform::play_music(p, "MBCDEFAB");
  write_at(p, 4, 11, " CONGRATULATIONS! ");
  write_at(p, 8, 5, " YOU HAVE WON THE BATTLE..");
  platform::locate(p, 10, 5);
  platform::print_integer(p, cities, false);
  platform::print_text(p, " ZOR LOCATIONS REMAIN", true);

  s.score += 50;
  s.high_score = settled_high_score(s.score, s.high_score);
  write_at(p, 12, 5, "YOUR SCORE IS :", false);
  platform::print_number(p, s.score, true);
  write_at(p, 13, 5, "THE HIGHEST SCORE IS:", false);
  platform::print_number(p, s.high_score, false);
  platform::print_text(p, " POINTS", true);

  const int16_t played_handicap = s.handicap;
  s.handicap = lowered_handicap(s.handicap);
  write_at(p, 19, 5, "THE ENEMY'S WARHEAD PERFORMANCE ");
  platform::print_text(p, "      IS NOW ", false);
  platform::print_integer(p, s.handicap, true);
  write_at(p, 22, 5, "DO YOU WISH TO PLAY AGAIN (Y/N)");
  p.host.game_ended({true, s.score, played_handicap, s.warhead_size});

  if (wait_answer(p, s) == Answer::No) return Phase::End;

  // Fills the row to column 40, so its line end scrolls the screen up a row.
  write_at(p, 23, 5, " CHANGE YOU WARHEAD SIZE? (Y/N)     ");
  return wait_answer(p, s) == Answer::Yes ? Phase::Briefing : Phase::Battle;
}

}  // namespace sg::game
