// NOT BUILT YET: placeholder so that the program links; replaced by the real module.
#include "game/battlefield/battlefield.hpp"
#include <stdexcept>
namespace sg::game {
void setup_battle(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
}
