// The intro banner: the emblem, its fills and three flash cycles with the captions.
#pragma once

#include "game/state.hpp"
#include "platform/platform.hpp"

namespace sg::game {

// How long one pause of 300 palette settings lasts; the old machine took about this long.
constexpr int64_t kIntroPauseUs = 600'000;

void intro_banner(platform::Platform& p, GameState& s);

}  // namespace sg::game
