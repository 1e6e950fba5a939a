// The program as a whole: command line, host, and the game's run.
#pragma once

namespace sg::app {

// Returns the process's exit status: 0 normal end, 1 fatal error or no window, 2 bad command
// line or script, 3 an "until" of a script not met.
int run(int argc, const char* const* argv);

}  // namespace sg::app
