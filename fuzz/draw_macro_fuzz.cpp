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
  static const std::string shape = "U2R4D2";
  static const std::string nested = "R3X\x03\x00\x00";
  (void)platform::text_reference(p, shape);
  (void)platform::text_reference(p, nested);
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
