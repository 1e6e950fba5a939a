// NOT BUILT YET: placeholder so that the program links; replaced by the real module.
#include "platform/numbers.hpp"
#include <stdexcept>
#include "platform/fatal.hpp"
namespace sg::platform {
int16_t round_to_int(float /*value*/) { throw std::logic_error("not built yet"); }
float checked(float /*value*/) { throw std::logic_error("not built yet"); }
float random_fraction(RandomState& /*random*/, float /*a*/) { throw std::logic_error("not built yet"); }
void seed_random(RandomState& /*random*/, int16_t /*seed*/) { throw std::logic_error("not built yet"); }
std::string time_of_day_text(const machine::TimeOfDay& /*time*/) { throw std::logic_error("not built yet"); }
std::string right_text(std::string_view /*text*/, int /*n*/) { throw std::logic_error("not built yet"); }
double text_to_number(std::string_view /*text*/) { throw std::logic_error("not built yet"); }
size_t number_prefix_length(std::string_view /*text*/) { throw std::logic_error("not built yet"); }
}
