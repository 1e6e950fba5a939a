// The sound a host renders at each look, from the clock it plays on.
#include "host/sound/sound_clock.hpp"

#include <algorithm>

namespace sg::host {

SoundDue SoundClock::due(bool on_output, int64_t clock_samples, int64_t rendered) {
  if (!anchored_ || on_output != on_output_) {
    anchored_ = true;
    on_output_ = on_output;
    anchor_clock_ = clock_samples;
    anchor_rendered_ = rendered;
  }
  const int64_t lead = on_output ? lead_ : 0;
  const int64_t missing = anchor_rendered_ + (clock_samples - anchor_clock_) + lead - rendered;
  if (missing <= 0) return {};
  if (!on_output) return {0, missing};
  // Only the last `lead` samples lie ahead of the output's clock: what lies behind it (after a
  // long sleep in which nothing sounded, or a stall) would only delay everything after it.
  const int64_t send = std::min(missing, lead);
  return {missing - send, send};
}

}  // namespace sg::host
