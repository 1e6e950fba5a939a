// The sixteen colours of the colour graphics adapter and the pixel-colour palettes.
#pragma once

#include <array>
#include <cstdint>

namespace sg::machine {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8 dark grey,
// 9 light blue, 10 light green, 11 light cyan, 12 light red, 13 light magenta, 14 yellow, 15 white.
extern const std::array<Rgb, 16> kAdapterColours;

// The adapter colour (0..15) shown for pixel colour 1..3 in a palette, with or without the
// bright set.
uint8_t palette_colour(uint8_t palette, bool bright, uint8_t pixel_colour);

}  // namespace sg::machine
