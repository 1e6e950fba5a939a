// NOT BUILT YET: placeholder so that the program links; replaced by the real module.
#include "platform/keyboard.hpp"
#include <stdexcept>
#include "platform/fatal.hpp"
namespace sg::platform {
std::string read_key(Platform& /*p*/) { throw std::logic_error("not built yet"); }
std::string wait_key(Platform& /*p*/) { throw std::logic_error("not built yet"); }
void flush_key_buffer(Platform& /*p*/) { throw std::logic_error("not built yet"); }
int16_t input_number(Platform& /*p*/, std::string_view /*prompt*/, bool /*question_mark*/, bool /*line_end*/) { throw std::logic_error("not built yet"); }
}
