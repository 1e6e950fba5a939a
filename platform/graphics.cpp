// NOT BUILT YET: placeholder so that the program links; replaced by the real module.
#include "platform/graphics.hpp"
#include <stdexcept>
#include "platform/fatal.hpp"
namespace sg::platform {
void draw_line(Platform& /*p*/, std::optional<Point> /*start*/, Point /*end*/, int /*colour*/, LineForm /*form*/) { throw std::logic_error("not built yet"); }
void set_pixel(Platform& /*p*/, Point /*point*/, int /*colour*/) { throw std::logic_error("not built yet"); }
void draw_circle(Platform& /*p*/, Point /*centre*/, int /*radius*/, int /*colour*/) { throw std::logic_error("not built yet"); }
void fill_area(Platform& /*p*/, Point /*start*/, int /*paint*/, int /*border*/) { throw std::logic_error("not built yet"); }
void capture_sprite(Platform& /*p*/, Point /*corner1*/, Point /*corner2*/, std::span<uint8_t> /*buffer*/) { throw std::logic_error("not built yet"); }
void place_sprite(Platform& /*p*/, Point /*top_left*/, std::span<const uint8_t> /*buffer*/) { throw std::logic_error("not built yet"); }
int sprite_bytes(int /*width*/, int /*height*/) { throw std::logic_error("not built yet"); }
}
