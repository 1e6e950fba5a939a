// The adapter's 8x8 character font: code page 437 glyphs, drawn for this project.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sg::machine {

// kFont[code][row]: eight rows from the top, the leftmost pixel in the highest bit.
extern const std::array<std::array<uint8_t, 8>, 256> kFont;

}  // namespace sg::machine
