// The screens before a battle: the handicap entry and the briefing with the warhead choice.
#pragma once

#include "game/state.hpp"
#include "platform/platform.hpp"

namespace sg::game {

void handicap_screen(platform::Platform& p, GameState& s);
void briefing_screens(platform::Platform& p, GameState& s);

}  // namespace sg::game
