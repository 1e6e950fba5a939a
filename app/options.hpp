// The command line: options of the window and of the headless runner.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/picture/window_choices.hpp"
#include "host/picture/window_rect.hpp"
#include "machine/clock.hpp"
#include "machine/host.hpp"

namespace sg::app {

// The window's size and, where known, its place: WxH or WxH+X+Y.
using WindowGeometry = host::WindowRect;

struct Options {
  bool help = false;
  bool version = false;
  // Window: handed to the window host as they stand.
  host::WindowChoices window;
  // Both hosts.
  int pass_ms = static_cast<int>(machine::kDefaultPassPeriodUs / 1000);
  std::string record_path;  // write the run as a replayable script
  std::string replay_path;  // play a recorded run
  std::string link_path;    // print the link to a recorded run, and exit
  // Kept games: list them, forget them, replay one; keep them (default: in the window only).
  bool list_games = false;
  bool forget_games = false;
  std::string replay_game;
  std::optional<bool> keep_games;
  // Headless.
  bool headless = false;
  std::string script_path;
  machine::TimeOfDay clock{12, 0, 0, 0};
  std::string sound_log_path;
};

// Parses the arguments over what `options` holds already; returns an error message for a bad
// command line.
std::optional<std::string> parse_options(int argc, const char* const* argv, Options& options);

// Where an option may be given.
enum class OptionSource { CommandLine, SettingsFile };

// Sets one option by its long name without the dashes ("scale"); a flag takes "on" or "off"
// (from the settings file also yes/no, true/false, 1/0). Returns why not, for a bad name or
// value, or for an option that has no place in that source.
std::optional<std::string> set_option(std::string_view name, std::string_view value,
                                      OptionSource source, Options& options);

// WxH or WxH+X+Y, the window's size from 1 to 16384 a side, its place anywhere on the desktop.
std::optional<WindowGeometry> parse_window_geometry(std::string_view text);
std::string format_window_geometry(const WindowGeometry& geometry);

// A whole number written as it stands (no blanks, no sign of +), from low to high; false if not.
bool parse_int(std::string_view text, int low, int high, int& out);

std::string usage_text();

}  // namespace sg::app
