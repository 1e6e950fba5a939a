// One run of the game on a host: the program from its start to its end, however it ends.
#include "app/play.hpp"

#include <cstdio>
#include <memory>

#include "game/flow/program.hpp"
#include "platform/fatal.hpp"
#include "platform/platform.hpp"
#include "platform/screen.hpp"

namespace sg::app {

int play(machine::Machine& machine, machine::Host& host, game::GameState& state,
         host::Recorder* recorder) {
  std::unique_ptr<platform::Platform> platform;
  int status = 0;
  bool ended = false;
  try {
    try {
      platform = std::make_unique<platform::Platform>(machine, host);
      game::program_start(*platform, state);
    } catch (const platform::FatalError& error) {
      std::fprintf(stderr, "skyward-guard: %s in %s\n", platform::fault_message(error.fault),
                   error.where.c_str());
      if (platform) platform::report_fatal(*platform, error);
      status = 1;
    }
    ended = true;
    host.program_returned();
  } catch (const machine::ProgramExit& exit) {
    // Ended from outside: a replay of the recording stops at the same point.
    if (recorder && !ended) recorder->quit();
    status = exit.exit_status != 0 ? exit.exit_status : status;
  }
  machine.tones.stop_all();
  return status;
}

}  // namespace sg::app
