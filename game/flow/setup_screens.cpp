// NOT BUILT YET: placeholder so that the program links; replaced by the real module.
#include "game/flow/setup_screens.hpp"
#include <stdexcept>
namespace sg::game {
void handicap_screen(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
void briefing_screens(platform::Platform& /*p*/, GameState& /*s*/) { throw std::logic_error("not built yet"); }
}
