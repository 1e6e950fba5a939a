// NOT BUILT YET: placeholder so that the program links; replaced by the real module.
#include "game/flow/end_screens.hpp"
#include <stdexcept>
namespace sg::game {
Phase defeat_screen(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
Phase victory_screen(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
}
