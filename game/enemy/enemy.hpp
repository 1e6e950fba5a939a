// The enemy: the missile table, launches, flight, the split and the strikes on cities.
#pragma once

#include "game/state.hpp"
#include "platform/platform.hpp"

namespace sg::game {

enum class BattleEnd { None, Defeat, Victory };

void init_missile_table(platform::Platform& p, GameState& s);
void launch_step(platform::Platform& p, GameState& s);
// The enemy's half of a battle pass; Defeat or Victory when the battle ended in it.
BattleEnd enemy_pass(platform::Platform& p, GameState& s);
// Returns false when no city is left standing (the battle is lost).
bool strike_city(platform::Platform& p, GameState& s, int r);
void split_missile(GameState& s);

}  // namespace sg::game
