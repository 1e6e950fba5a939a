// Selecting the colour display through the equipment byte before anything is shown.
#include "game/flow/display_select.hpp"

#include "platform/screen.hpp"

namespace sg::game {

namespace {
// Bits 5-4 of the equipment byte: the 80-column colour adapter.
constexpr int kColourDisplay = 2;
}  // namespace

void select_colour_display(platform::Platform& p) {
  platform::set_adapter_bits(p, kColourDisplay);
  // Row and column stay; cursor shown as the two lowest scan lines of the cell.
  platform::locate(p, {}, {}, 1, 6, 7);
  // The burst is left out on purpose: the service keeps its current value.
  platform::set_screen_mode(p, 0);
  platform::set_width(p, 40);
}

}  // namespace sg::game
