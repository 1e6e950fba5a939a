// The program's spine: the start-up order, the battle loop and the phases between battles.
#pragma once

#include "game/state.hpp"
#include "platform/platform.hpp"

namespace sg::game {

// What the run does next. The end screens return one of these instead of calling onwards, so
// that battles follow one another in a loop without growing the stack.
enum class Phase { Briefing, Battle, Defeat, Victory, End };

// Runs the whole program: start-up order, then phases until the player declines another battle;
// ends with clear_screen and end_program. Fatal errors propagate as platform::FatalError.
void program_start(platform::Platform& p, GameState& s);

// One battle pass: the blast or the sight, then the enemy's half. Returns Battle while the battle
// goes on, Defeat or Victory when it ended inside the enemy's half.
Phase battle_pass(platform::Platform& p, GameState& s);

// Passes until the battle ends, each paced by the host; returns Defeat or Victory.
Phase battle_loop(platform::Platform& p, GameState& s);

}  // namespace sg::game
