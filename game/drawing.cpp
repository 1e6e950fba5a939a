// Helpers every part of the game uses with the screen services.
#include "game/drawing.hpp"

#include "platform/numbers.hpp"
#include "platform/screen.hpp"

namespace sg::game {

platform::Point rounded(float x, float y) {
  return {platform::round_to_int(x), platform::round_to_int(y)};
}

void write_at(platform::Platform& p, int row, int column, std::string_view text, bool line_end) {
  platform::locate(p, row, column);
  platform::print_text(p, text, line_end);
}

}  // namespace sg::game
