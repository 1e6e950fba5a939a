// NOT BUILT YET: placeholder so that the program links; replaced by the real module.
#include "platform/screen.hpp"
#include <stdexcept>
#include "platform/fatal.hpp"
namespace sg::platform {
void start_screen(Platform& /*p*/) { throw std::logic_error("not built yet"); }
void clear_screen(Platform& /*p*/) { throw std::logic_error("not built yet"); }
void set_screen_mode(Platform& /*p*/, Arg /*mode*/, Arg /*burst*/) { throw std::logic_error("not built yet"); }
void set_width(Platform& /*p*/, int /*columns*/) { throw std::logic_error("not built yet"); }
void set_colour(Platform& /*p*/, Arg /*first*/, Arg /*second*/, Arg /*third*/) { throw std::logic_error("not built yet"); }
void locate(Platform& /*p*/, Arg /*row*/, Arg /*column*/, Arg /*cursor*/, Arg /*start*/, Arg /*stop*/) { throw std::logic_error("not built yet"); }
void print_text(Platform& /*p*/, std::string_view /*text*/, bool /*line_end*/) { throw std::logic_error("not built yet"); }
void print_integer(Platform& /*p*/, int16_t /*value*/, bool /*line_end*/) { throw std::logic_error("not built yet"); }
void print_number(Platform& /*p*/, float /*value*/, bool /*line_end*/) { throw std::logic_error("not built yet"); }
std::string format_integer(int16_t /*value*/) { throw std::logic_error("not built yet"); }
std::string format_number(float /*value*/) { throw std::logic_error("not built yet"); }
void write_character(Platform& /*p*/, uint8_t /*code*/) { throw std::logic_error("not built yet"); }
void write_line_end(Platform& /*p*/) { throw std::logic_error("not built yet"); }
void hide_key_line(Platform& /*p*/) { throw std::logic_error("not built yet"); }
void set_adapter_bits(Platform& /*p*/, int /*display*/) { throw std::logic_error("not built yet"); }
void end_program(Platform& /*p*/) { throw std::logic_error("not built yet"); }
void report_fatal(Platform& /*p*/, const FatalError& /*error*/) { throw std::logic_error("not built yet"); }
}
