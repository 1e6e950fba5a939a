// The program's spine: the start-up order, the battle loop and the phases between battles.
#include "game/flow/program.hpp"

#include "game/battlefield/battlefield.hpp"
#include "game/defence/defence.hpp"
#include "game/enemy/enemy.hpp"
#include "game/flow/display_select.hpp"
#include "game/flow/end_screens.hpp"
#include "game/flow/intro.hpp"
#include "game/flow/setup_screens.hpp"
#include "platform/pacing.hpp"
#include "platform/screen.hpp"

namespace sg::game {

// Runs the game as a loop over phases: each screen or battle leads to the phase that follows, and
// program_start dispatches it until End. For a battle, setup_battle runs first, then battle_loop
// repeats battle_pass, in which the player's half comes before the enemy's. Only the enemy's half
// can end the battle. One GameState is passed through every step.
Phase battle_pass(platform::Platform& p, GameState& s) {
  if (s.abm_in_flight != 0) {
    blast_step(p, s);
  } else {
    sight_control_pass(p, s);
  }
  switch (enemy_pass(p, s)) {
    case BattleEnd::Defeat:
      return Phase::Defeat;
    case BattleEnd::Victory:
      return Phase::Victory;
    case BattleEnd::None:
      break;
  }
  return Phase::Battle;
}

Phase battle_loop(platform::Platform& p, GameState& s) {
  platform::start_pacing(p);
  for (;;) {
    const Phase next = battle_pass(p, s);
    // A finished battle returns before pace_pass, so its end screen follows without another paced
    // wait.
    if (next != Phase::Battle) return next;
    platform::pace_pass(p);
  }
}

void program_start(platform::Platform& p, GameState& s) {
  select_colour_display(p);
  platform::hide_key_line(p);
  s.abm_in_flight = 0;
  intro_banner(p, s);
  handicap_screen(p, s);

  Phase phase = Phase::Briefing;
  while (phase != Phase::End) {
    switch (phase) {
      case Phase::Briefing:
        briefing_screens(p, s);
        phase = Phase::Battle;
        break;
      case Phase::Battle:
        setup_battle(p, s);
        phase = battle_loop(p, s);
        break;
      case Phase::Defeat:
        phase = defeat_screen(p, s);
        break;
      case Phase::Victory:
        phase = victory_screen(p, s);
        break;
      // Not reached, since the loop condition stops at End; it keeps the switch complete over
      // Phase.
      case Phase::End:
        break;
    }
  }
  platform::clear_screen(p);
  platform::end_program(p);
}

}  // namespace sg::game
