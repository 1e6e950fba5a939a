// Settings that last between runs: options read from a file of "name = value" lines, and the
// window's size, place and fullscreen state written back to it when the window closes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.hpp"

namespace sg::app {

// $XDG_CONFIG_HOME/skyward-guard/settings.conf, or ~/.config/skyward-guard/settings.conf where
// that is unset or not absolute (as the base directory rules say); empty with neither.
std::string settings_path(const char* xdg_config_home, const char* home);

// The settings file as it was found at start.
struct SettingsText {
  std::string text;      // empty where there is no file yet
  bool readable = true;  // false: it exists but could not be read, so it is never replaced
  std::string problem;   // why not, said once at start
};

// The most a settings file may hold: a few lines are all it needs.
inline constexpr std::size_t kMaxSettingsBytes = std::size_t{1} << 20;

// Reads the file; a missing file is an empty one, one past kMaxSettingsBytes unreadable.
SettingsText read_settings_file(const std::string& path);

// The lines of the file that could not be used: the first kShown as "3: unknown option 'x'",
// each cut short and with the bytes that would not print written as \xNN; then a count of the
// rest, so that a file of garbage cannot flood the terminal.
struct SettingsProblems {
  static constexpr std::size_t kShown = 20;
  std::vector<std::string> lines;
  long long more = 0;
};

// The messages a run prints for them, each naming the file.
std::vector<std::string> problem_messages(const std::string& path,
                                          const SettingsProblems& problems);

// Sets the options the file's lines give, in order, over what `options` holds. A line that
// cannot be used is skipped and named in the problems; the rest still count. A UTF-8
// byte-order mark at the start is passed over.
void apply_settings(std::string_view text, Options& options, SettingsProblems& problems);

// The options of a run: the settings file's text first, then the command line over it. Problems
// of the file are added to `problems` and skipped; a bad command line is returned.
std::optional<std::string> options_with_settings(std::string_view text, int argc,
                                                 const char* const* argv, Options& options,
                                                 SettingsProblems& problems);

// What the window was like when it closed.
using WindowState = host::WindowLeft;

// What a run writes back about its window: each field set is written, the others left as the
// file has them.
struct WindowChanges {
  std::optional<WindowGeometry> window;
  std::optional<bool> fullscreen;
};

// The file's text with its "window" and "fullscreen" lines saying the changes: the first of each
// changed where it stands, any later ones dropped (they would win over it), missing ones added at
// the end; the lines of a field not changed are left as they are. Every other line, comments and
// blank lines included, is kept as it was; a file of CRLF lines gets CRLF lines, and a
// byte-order mark stays.
std::string with_window_changes(std::string_view text, const WindowChanges& changes);

// The same with both lines saying the window's state.
std::string with_window_state(std::string_view text, const WindowState& state);

// Replaces the file's content as a whole or not at all: a new file beside it, flushed to the
// disk, then renamed over it (the folders on the way are made). A settings file that is a
// symbolic link stays one, even one whose target is missing: the target is what is written.
// The new file is ".NAME.writing-XXXXXX"; such files that an earlier write left behind (killed
// midway) are removed, and nothing else. False with the reason otherwise, nothing left behind.
bool write_file_atomically(const std::string& path, std::string_view text, std::string& error);

// Writes back what this run changed: the window's size and place, and its fullscreen state, each
// where the window was left other than it opened (`opened`: the file's lines and the command
// line over them). They are merged into the file as it is on disk now, so that lines the player
// (or another window) changed meanwhile stay; a field this run did not change is not written, and
// the file is not touched when it already says it all. A file that could not be read at start
// (`read`) or now is left alone: replacing it would lose the player's lines. False with the
// reason when it could not be read now or the write failed; true when written or when there was
// nothing to write.
bool keep_window_state(const std::string& path, const SettingsText& read, const Options& opened,
                       const WindowState& state, std::string& error);

}  // namespace sg::app
