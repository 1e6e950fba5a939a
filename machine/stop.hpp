// A request from outside the program (a signal) to end the run at once; hosts look at it in every
// wait and end the run with ProgramExit.
#pragma once

namespace sg::machine {

// Safe to call from a signal handler.
void request_stop(int signal_number);
// 0 while no stop is requested, else the signal's number.
int stop_requested();

}  // namespace sg::machine
