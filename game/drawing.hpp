// Helpers every part of the game uses with the screen services: coordinates rounded for drawing,
// and a text written at a row and column.
#pragma once

#include <string_view>

#include "platform/graphics.hpp"
#include "platform/platform.hpp"

namespace sg::game {

// The game's real coordinates as a point for the drawing services, each by round_to_int.
platform::Point rounded(float x, float y);

// locate at (row, column), then print_text; with a line end unless told otherwise.
void write_at(platform::Platform& p, int row, int column, std::string_view text,
              bool line_end = true);

}  // namespace sg::game
