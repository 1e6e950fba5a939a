// The end-of-battle screens: scores, the high score, and what follows.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/flow/program.hpp"
#include "game/state.hpp"
#include "platform/platform.hpp"

namespace sg::game {

// Each returns the next phase: Battle, Briefing (victory only) or End.
Phase defeat_screen(platform::Platform& p, GameState& s);
Phase victory_screen(platform::Platform& p, GameState& s);

// The decisions of the end screens, apart from their drawing.
enum class Answer { Other, Yes, No };
// Only the whole texts "Y", "y", "N" and "n" answer; extended keys (two characters) never do.
Answer yes_no(std::string_view key_text);
// The high score after a battle that ended with score: the greater of the two.
float settled_high_score(float score, float high_score);
// One step faster after a win, never below 0.
int16_t lowered_handicap(int16_t handicap);
// The sum of alive over the city table.
int16_t standing_cities(const GameState& s);

}  // namespace sg::game
