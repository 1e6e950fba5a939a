// NOT BUILT YET: placeholder so that the program links; replaced by the real module.
#include "game/enemy/enemy.hpp"
#include <stdexcept>
namespace sg::game {
void init_missile_table(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
void launch_step(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
BattleEnd enemy_pass(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
bool strike_city(platform::Platform& /*p*/, GameState& /*s*/, int /*r*/) { throw std::logic_error("not built yet"); }
void split_missile(GameState& /*s*/) { throw std::logic_error("not built yet"); }
}
