// Fuzzes the typed-number prompt with random key sequences: it returns a number, asks again, or
// ends with *Break*; the cursor never leaves the screen.
#include <cstdlib>
#include <stdexcept>

#include "fuzz_platform.hpp"
#include "platform/keyboard.hpp"
#include "platform/screen.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sg;
  if (size > 2048) return 0;
  fuzz::FuzzPlatform f;
  // Pairs of bytes are keys: a character code and, for character 0, a scan code.
  for (size_t i = 0; i + 1 < size; i += 2) f.host.type_key({data[i], data[i + 1]});
  f.host.type_key({13, 28});
  try {
    (void)platform::input_number(f.platform, "  4=PRACTICE            5=JUNIOR   ", true, false);
  } catch (const platform::FatalError& error) {
    if (error.fault != platform::Fault::Break) std::abort();
  } catch (const std::runtime_error&) {
    // The keys ran out before an entry was accepted.
  }
  const platform::ScreenState& s = f.platform.screen;
  if (s.row < 1 || s.row > 25 || s.column < 1 || s.column > s.width) std::abort();
  return 0;
}
