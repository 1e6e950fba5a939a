// Settings that last between runs: options read from a file of "name = value" lines, and the
// window's size, place and fullscreen state written back to it when the window closes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.hpp"

namespace sg::app {

// $XDG_CONFIG_HOME/skyward-guard/settings.conf, or ~/.config/skyward-guard/settings.conf where
// that is unset or not absolute (as the base directory rules say); empty with neither.
std::string settings_path(const char* xdg_config_home, const char* home);

// Sets the options the file's lines give, in order, over what `options` holds. A line that
// cannot be used is skipped and named in the problems ("3: unknown option 'x'"); the rest still
// count.
void apply_settings(std::string_view text, Options& options, std::vector<std::string>& problems);

// The options of a run: the settings file's text first, then the command line over it. Problems
// of the file are added to `problems` and skipped; a bad command line is returned.
std::optional<std::string> options_with_settings(std::string_view text, int argc,
                                                 const char* const* argv, Options& options,
                                                 std::vector<std::string>& problems);

// What the window was like when it closed.
using WindowState = host::WindowLeft;

// The file's text with its "window" and "fullscreen" lines saying that state: the first of each
// changed where it stands, any later ones dropped (they would win over it), missing ones added at
// the end. Every other line, comments and blank lines included, is kept as it was.
std::string with_window_state(std::string_view text, const WindowState& state);

// Replaces the file's content as a whole or not at all: a new file beside it, flushed to the
// disk, then renamed over it (the folders on the way are made). False with the reason otherwise.
bool write_file_atomically(const std::string& path, std::string_view text, std::string& error);

}  // namespace sg::app
