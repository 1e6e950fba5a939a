// The player's defence: the sight, the interceptor and its blast, the kill test.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/state.hpp"
#include "platform/platform.hpp"

namespace sg::game {

void sight_control_pass(platform::Platform& p, GameState& s);
void handle_sight_key(platform::Platform& p, GameState& s);
void redraw_sight(platform::Platform& p, GameState& s);
void launch_interceptor(platform::Platform& p, GameState& s);
void blast_step(platform::Platform& p, GameState& s);
void end_blast(platform::Platform& p, GameState& s);
void kill_test(platform::Platform& p, GameState& s);

// Whether a record lies in the lethal box of a blast at (target_x, target_y).
bool in_lethal_box(const MissileRecord& m, float target_x, float target_y, int16_t warhead_size);

// Position of a key's last character among the sight's controls (up, down, right and left by
// their scan codes, then Esc): 1 to 5, 0 when absent.
int sight_control_position(std::string_view key_text);
// The action of a control position on the sight: a step of 10 with its clamp, or the launch
// request; position 0 does nothing.
void apply_sight_control(GameState& s, int position);

}  // namespace sg::game
