// The game's waits on time: the length of a battle pass and the intro's pauses. Everything else in
// the game counts passes, not time.
#pragma once

#include <cstdint>

namespace sg::platform {

struct Platform;

// Just before a battle's first pass: the pass period counts from now.
void start_pacing(Platform& p);
// At the end of every battle pass: waits out the rest of the pass period.
void pace_pass(Platform& p);
// Lets the given time pass (frames are shown and keys taken meanwhile).
void pause_for(Platform& p, int64_t duration_us);

}  // namespace sg::platform
