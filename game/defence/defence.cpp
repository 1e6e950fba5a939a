// NOT BUILT YET: placeholder so that the program links; replaced by the real module.
#include "game/defence/defence.hpp"
#include <stdexcept>
namespace sg::game {
void sight_control_pass(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
void handle_sight_key(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
void redraw_sight(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
void launch_interceptor(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
void blast_step(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
void end_blast(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
void kill_test(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
bool in_lethal_box(const MissileRecord& /*m*/, float /*target_x*/, float /*target_y*/, int16_t /*warhead_size*/) { throw std::logic_error("not built yet"); }
}
