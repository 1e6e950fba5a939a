// Battle setup: the per-battle resets, the seeding, the sight image, the city table and the
// battlefield with its skyline and labels.
#pragma once

#include "game/state.hpp"
#include "platform/platform.hpp"

namespace sg::game {

// Everything of a battle's start up to placing the sight; the caller then enters battle_loop.
void setup_battle(platform::Platform& p, GameState& s);

}  // namespace sg::game
