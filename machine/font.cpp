// NOT BUILT YET: placeholder font (every glyph a hollow box) until the real font lands.
#include "machine/font.hpp"

namespace sg::machine {
namespace {
std::array<std::array<uint8_t, 8>, 256> make() {
  std::array<std::array<uint8_t, 8>, 256> f{};
  for (std::size_t c = 1; c < 256; ++c) {
    if (c == 32) continue;
    f[c] = {0x7E, 0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00};
  }
  return f;
}
}  // namespace
const std::array<std::array<uint8_t, 8>, 256> kFont = make();
}  // namespace sg::machine
