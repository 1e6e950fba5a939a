// Fuzzes the music macro language: any string plays or raises a defined error, and the tone queue
// stays within its capacity.
#include <cstdlib>

#include "fuzz_platform.hpp"
#include "platform/sound.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sg;
  if (size > 512) return 0;
  fuzz::FuzzPlatform f;
  try {
    platform::play_music(f.platform, fuzz::as_text(data, size));
  } catch (const platform::FatalError&) {
  }
  if (f.machine.tones.queued() > f.machine.tones.capacity()) std::abort();
  return 0;
}
