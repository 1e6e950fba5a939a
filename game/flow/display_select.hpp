// Selecting the colour display through the equipment byte before anything is shown.
#pragma once

#include "platform/platform.hpp"

namespace sg::game {

void select_colour_display(platform::Platform& p);

}  // namespace sg::game
