// The program as a whole: command line, host, and the game's run.
#include "app/run.hpp"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/options.hpp"
#include "game/flow/program.hpp"
#include "game/state.hpp"
#include "host/headless/headless_host.hpp"
#include "machine/machine.hpp"
#include "machine/stop.hpp"
#include "platform/fatal.hpp"
#include "platform/platform.hpp"
#include "platform/screen.hpp"
#include "platform/sound.hpp"
#ifdef SG_HAVE_SDL
#include "host/sdl/sdl_host.hpp"
#endif

namespace sg::app {
namespace {

constexpr const char* kVersion = "skyward-guard 0.1.0";

extern "C" void on_stop_signal(int signal_number) {
  machine::request_stop(signal_number);
}

// Ctrl+C in the terminal and SIGTERM end the run through the host's next wait, so that the sound
// stops and the terminal is left as it was found.
void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int play(machine::Machine& machine, machine::Host& host, host::HeadlessHost* headless) {
  game::GameState state;
  std::unique_ptr<platform::Platform> platform;
  int status = 0;
  try {
    try {
      platform = std::make_unique<platform::Platform>(machine, host);
      if (headless) headless->set_state_dumper([&state] { return game::state_json(state); });
      game::program_start(*platform, state);
    } catch (const platform::FatalError& error) {
      std::fprintf(stderr, "skyward-guard: %s in %s\n", platform::fault_message(error.fault),
                   error.where.c_str());
      if (platform) platform::report_fatal(*platform, error);
      status = 1;
    }
    if (headless) headless->finish();
  } catch (const machine::ProgramExit& exit) {
    machine.tones.stop_all();
    return exit.exit_status != 0 ? exit.exit_status : status;
  }
  return status;
}

}  // namespace

int run(int argc, const char* const* argv) {
  Options options;
  if (const auto error = parse_options(argc, argv, options)) {
    std::fprintf(stderr, "skyward-guard: %s\nTry 'skyward-guard --help'.\n", error->c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts(kVersion);
    return 0;
  }

  install_signal_handlers();
  machine::Machine machine;
  const int64_t pass_period_us = int64_t{options.pass_ms} * 1000;
  if (options.headless) {
    std::ifstream in(options.script_path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "skyward-guard: cannot read script '%s'\n", options.script_path.c_str());
      return 2;
    }
    std::stringstream source;
    source << in.rdbuf();
    std::string error;
    auto script = host::parse_script(source.str(), error);
    if (!script) {
      std::fprintf(stderr, "skyward-guard: %s: %s\n", options.script_path.c_str(), error.c_str());
      return 2;
    }
    host::HeadlessOptions headless_options;
    headless_options.clock = options.clock;
    headless_options.sound_log_path = options.sound_log_path;
    headless_options.pass_period_us = pass_period_us;
    host::HeadlessHost host(machine, std::move(*script), headless_options);
    return play(machine, host, &host);
  }

#ifdef SG_HAVE_SDL
  host::SdlOptions sdl_options;
  sdl_options.scale = options.scale;
  sdl_options.fullscreen = options.fullscreen;
  sdl_options.pass_period_us = pass_period_us;
  sdl_options.mute = options.mute;
  sdl_options.volume = options.volume;
  std::string error;
  auto host = host::open_sdl_host(machine, sdl_options, error);
  if (!host) {
    std::fprintf(stderr, "skyward-guard: cannot open a window (%s); try --headless --script FILE\n",
                 error.c_str());
    return 1;
  }
  return play(machine, *host, nullptr);
#else
  std::fprintf(stderr, "skyward-guard: built without a window; try --headless --script FILE\n");
  return 1;
#endif
}

}  // namespace sg::app
