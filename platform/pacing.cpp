// The game's waits on time, handed to the host that keeps the clock.
#include "platform/pacing.hpp"

#include "platform/platform.hpp"

namespace sg::platform {

void start_pacing(Platform& p) {
  p.host.start_pacing();
}

void pace_pass(Platform& p) {
  p.host.pace_pass();
}

void pause_for(Platform& p, int64_t duration_us) {
  p.host.wait_until(p.host.now_us() + duration_us);
}

}  // namespace sg::platform
