// One run of the game on a host, as the command line and the page both start it.
#pragma once

#include "game/state.hpp"
#include "host/recording/record.hpp"
#include "machine/host.hpp"
#include "machine/machine.hpp"

namespace sg::app {

// Runs the program on the host until it ends, and returns the exit status: 0, 1 after a fatal
// error, or the status a host ended it with. A run ended from outside is marked in the recording
// (when there is one) so that a replay stops at the same point. The sound is stopped at the end.
int play(machine::Machine& machine, machine::Host& host, game::GameState& state,
         host::Recorder* recorder);

}  // namespace sg::app
