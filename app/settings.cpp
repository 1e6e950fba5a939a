// The settings file.
#include "app/settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace sg::app {
namespace {

std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// A line's setting: its name and value, without blanks or a comment; no name for a line with
// nothing but those.
struct Line {
  std::string_view name;
  std::string_view value;
  bool has_equals = false;
};

Line split_line(std::string_view text) {
  if (const auto hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
  text = trim(text);
  Line line;
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) {
    line.name = text;
    return line;
  }
  line.has_equals = true;
  line.name = trim(text.substr(0, equals));
  line.value = trim(text.substr(equals + 1));
  return line;
}

// Calls `each` with every line of the text, without its newline.
template <typename Each>
void for_each_line(std::string_view text, Each each) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    each(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

std::string system_reason() {
  return std::strerror(errno);
}

}  // namespace

std::string settings_path(const char* xdg_config_home, const char* home) {
  std::string base;
  if (xdg_config_home && xdg_config_home[0] == '/') {
    base = xdg_config_home;
  } else if (home && home[0] != '\0') {
    base = std::string(home) + "/.config";
  } else {
    return {};
  }
  return base + "/skyward-guard/settings.conf";
}

void apply_settings(std::string_view text, Options& options, std::vector<std::string>& problems) {
  int number = 0;
  for_each_line(text, [&](std::string_view raw) {
    ++number;
    const Line line = split_line(raw);
    if (line.name.empty() && !line.has_equals) return;
    std::optional<std::string> problem;
    if (!line.has_equals || line.name.empty()) {
      problem = "not a setting: a line is \"name = value\"";
    } else if (line.value.empty()) {
      problem = "'" + std::string(line.name) + "' needs a value";
    } else if (line.name.rfind("--", 0) == 0) {
      problem = "a setting's name has no dashes: '" + std::string(line.name.substr(2)) + "'";
    } else {
      problem = set_option(line.name, line.value, OptionSource::SettingsFile, options);
    }
    if (problem) problems.push_back(std::to_string(number) + ": " + *problem);
  });
}

std::optional<std::string> options_with_settings(std::string_view text, int argc,
                                                 const char* const* argv, Options& options,
                                                 std::vector<std::string>& problems) {
  Options merged;
  apply_settings(text, merged, problems);
  if (auto error = parse_options(argc, argv, merged)) return error;
  options = merged;
  return std::nullopt;
}

std::string with_window_state(std::string_view text, const WindowState& state) {
  const std::string window_line = "window = " + format_window_geometry(state.windowed);
  const std::string fullscreen_line =
      std::string("fullscreen = ") + (state.fullscreen ? "on" : "off");
  std::string out;
  if (trim(text).empty()) {
    out =
        "# skyward-guard settings: one \"name = value\" a line, with the long names of the\n"
        "# options in 'skyward-guard --help'; the command line wins over this file.\n"
        "# The window and fullscreen lines are written by the game as its window closes.\n";
  }
  bool window_done = false;
  bool fullscreen_done = false;
  for_each_line(text, [&](std::string_view raw) {
    const Line line = split_line(raw);
    if (line.has_equals && line.name == "window") {
      if (!window_done) out += window_line + "\n";
      window_done = true;
    } else if (line.has_equals && line.name == "fullscreen") {
      if (!fullscreen_done) out += fullscreen_line + "\n";
      fullscreen_done = true;
    } else {
      out.append(raw);
      out += '\n';
    }
  });
  if (!window_done) out += window_line + "\n";
  if (!fullscreen_done) out += fullscreen_line + "\n";
  return out;
}

bool write_file_atomically(const std::string& path, std::string_view text, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target = path;
  // A settings file linked from elsewhere (a folder of dotfiles) stays a link: its target is
  // what is replaced.
  if (fs::is_symlink(target, ec)) {
    const fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  const fs::path folder = target.parent_path();
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot make the folder " + folder.string() + ": " + ec.message();
    return false;
  }
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot write in " + folder.string() + ": " + system_reason();
    return false;
  }
  const auto fail = [&](const std::string& what) {
    error = what + " " + temp + ": " + system_reason();
    close(fd);
    unlink(temp.c_str());
    return false;
  };
  // The player's own permissions stay; a new file gets the usual ones.
  struct stat old {};
  const mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (fchmod(fd, mode) != 0) return fail("cannot set the permissions of");
  std::string_view left = text;
  while (!left.empty()) {
    const ssize_t n = write(fd, left.data(), left.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write");
    left.remove_prefix(static_cast<std::size_t>(n));
  }
  if (fsync(fd) != 0) return fail("cannot flush");
  if (close(fd) != 0) {
    error = "cannot write " + temp + ": " + system_reason();
    unlink(temp.c_str());
    return false;
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    error = "cannot replace " + target.string() + ": " + system_reason();
    unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder's entry.
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace sg::app
