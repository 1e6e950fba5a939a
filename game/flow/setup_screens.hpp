// The screens before a battle: the handicap entry and the briefing with the warhead choice.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/state.hpp"
#include "platform/platform.hpp"

namespace sg::game {

void handicap_screen(platform::Platform& p, GameState& s);
void briefing_screens(platform::Platform& p, GameState& s);

// The warhead size a key's text chooses, or 0 when the key is ignored. Any text whose number
// is above 0 counts, so the digits 1 and 2 are taken although the screen offers 3 to 9.
int16_t warhead_choice(std::string_view key_text);

}  // namespace sg::game
