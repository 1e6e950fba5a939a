// The enemy: the missile table, launches, flight, the split and the strikes on cities.
#pragma once

#include <array>
#include <cstdint>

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

// The handicap pacing: true when the enemy acts in this pass. Counts enemy_delay_count up on
// the passes it skips and back to 0 on the pass it acts in.
bool pace_enemy(int16_t handicap, int16_t& enemy_delay_count);

// The cities the four warheads of a split fly at, for a source aimed at city index target.
std::array<int, 4> split_targets(int target);

}  // namespace sg::game
