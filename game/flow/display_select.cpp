// NOT BUILT YET: placeholder so that the program links; replaced by the real module.
#include "game/flow/display_select.hpp"
#include <stdexcept>
namespace sg::game {
void select_colour_display(platform::Platform& /*p*/) { throw std::logic_error("not built yet"); }
}
