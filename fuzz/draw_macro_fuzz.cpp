// Fuzzes the drawing macro language: any string either draws or raises one of its defined errors.
#include <cstdlib>

#include "fuzz_platform.hpp"
#include "platform/draw_macro.hpp"
#include "platform/screen.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sg;
  if (size > 4096) return 0;
  fuzz::FuzzPlatform f;
  platform::Platform& p = f.platform;
  platform::set_screen_mode(p, 1, 0);
  // Two variables the input may reference: an "X" followed by code 3 and identity 0 or 1.
  platform::TextVariable shape;
  platform::TextVariable nested;
  platform::assign_text(p, shape, "U2R4D2");
  platform::assign_text(p, nested, "R3X" + platform::text_reference(p, shape));
  try {
    platform::draw_macro(p, fuzz::as_text(data, size));
  } catch (const platform::FatalError&) {
    // A defined error of the language.
  }
  for (uint8_t pixel : f.machine.video.pixels) {
    if (pixel > 3) std::abort();
  }
  return 0;
}
