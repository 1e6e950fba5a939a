// The end-of-battle screens: scores, the high score, and what follows.
#pragma once

#include "game/flow/program.hpp"
#include "game/state.hpp"
#include "platform/platform.hpp"

namespace sg::game {

// Each returns the next phase: Battle, Briefing (victory only) or End.
Phase defeat_screen(platform::Platform& p, GameState& s);
Phase victory_screen(platform::Platform& p, GameState& s);

}  // namespace sg::game
