// The adapter's colours. Colour 6 is brown (the adapter halves its green), not dark yellow.
#include "machine/palette.hpp"

namespace sg::machine {

const std::array<Rgb, 16> kAdapterColours = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

uint8_t palette_colour(uint8_t palette, bool bright, uint8_t pixel_colour) {
  // Palette 0: green, red, brown; palette 1: cyan, magenta, light grey. The bright set adds 8.
  static constexpr uint8_t kPalettes[2][3] = {{2, 4, 6}, {3, 5, 7}};
  const uint8_t base = kPalettes[palette & 1][(pixel_colour - 1) % 3];
  return static_cast<uint8_t>(bright ? base + 8 : base);
}

}  // namespace sg::machine
