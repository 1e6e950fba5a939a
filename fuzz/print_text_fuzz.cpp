// Fuzzes print_text's number formats and texts: any value is written without leaving the grid.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fuzz_platform.hpp"
#include "platform/screen.hpp"

// Byte 0 supplies five flag bits, byte 1 the start position, bytes 2 to 5 the number, and whatever
// follows is the text, which is empty at size 6.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sg;
  if (size < 6) return 0;
  fuzz::FuzzPlatform f;
  platform::Platform& p = f.platform;
  if (data[0] & 1) platform::set_screen_mode(p, 1, 0);
  platform::set_width(p, (data[0] & 2) && !(data[0] & 1) ? 80 : 40);
  // Follows set_width because the column wraps at the current width: byte 100 at width 40 starts
  // at row 5, column 21.
  platform::locate(p, 1 + data[1] % 24, 1 + data[1] % p.screen.width);
  float real = 0;
  std::memcpy(&real, data + 2, sizeof real);
  int16_t integer = 0;
  // Reuses the first two bytes of the float; memcpy needs no alignment of the input.
  std::memcpy(&integer, data + 2, sizeof integer);
  try {
    // NaN and infinities skip only the real-number checks; the integer and text still print.
    if (std::isfinite(real)) {
      const std::string text = platform::format_number(real);
      if (text.empty() || text.size() > 16 || text.back() != ' ') std::abort();
      platform::print_number(p, real, data[0] & 4);
    }
    platform::print_integer(p, integer, data[0] & 8);
    platform::print_text(p, fuzz::as_text(data + 6, size - 6), data[0] & 16);
  } catch (const platform::FatalError&) {
    std::abort();  // printing never fails
  }
  const platform::ScreenState& s = p.screen;
  if (s.row < 1 || s.row > 25 || s.column < 1 || s.column > s.width) std::abort();
  return 0;
}
