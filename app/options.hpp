// The command line: options of the window and of the headless runner.
#pragma once

#include <optional>
#include <string>

#include "machine/clock.hpp"

namespace sg::app {

enum class AspectOption { FourThree, Square };

struct Options {
  bool help = false;
  bool version = false;
  // Window.
  int scale = 0;
  bool fullscreen = false;
  bool mute = false;
  int volume = 50;
  bool integer_scaling = false;
  AspectOption aspect = AspectOption::FourThree;
  bool scanlines = false;
  bool pause_on_focus_loss = false;
  // Both hosts.
  int pass_ms = 40;
  std::string record_path;  // write the run as a replayable script
  std::string replay_path;  // play a recorded run
  // Headless.
  bool headless = false;
  std::string script_path;
  machine::TimeOfDay clock{12, 0, 0, 0};
  std::string sound_log_path;
};

// Parses the arguments; returns an error message for a bad command line.
std::optional<std::string> parse_options(int argc, const char* const* argv, Options& options);

std::string usage_text();

}  // namespace sg::app
