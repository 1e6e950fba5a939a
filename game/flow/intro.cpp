// NOT BUILT YET: placeholder so that the program links; replaced by the real module.
#include "game/flow/intro.hpp"
#include <stdexcept>
namespace sg::game {
void intro_banner(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
}
