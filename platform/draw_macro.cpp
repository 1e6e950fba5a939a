// NOT BUILT YET: placeholder so that the program links; replaced by the real module.
#include "platform/draw_macro.hpp"
#include <stdexcept>
#include "platform/fatal.hpp"
namespace sg::platform {
std::string text_reference(Platform& /*p*/, const std::string& /*variable*/) { throw std::logic_error("not built yet"); }
void draw_macro(Platform& /*p*/, std::string_view /*commands*/) { throw std::logic_error("not built yet"); }
}
