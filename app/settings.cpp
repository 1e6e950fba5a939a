// The settings file.
#include "app/settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <utility>

#include "host/recording/read_file.hpp"
#include "host/recording/script.hpp"

namespace sg::app {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A problem's text is cut to about this many bytes: a line of garbage says little more.
constexpr std::size_t kLongestProblem = 160;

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

// A problem as the terminal may show it: cut short (never inside a UTF-8 character), with the
// bytes that would not print escaped.
std::string shown(std::string_view problem) {
  if (problem.size() <= kLongestProblem) return host::printable(problem);
  std::size_t cut = kLongestProblem;
  while (cut > 0 && (static_cast<unsigned char>(problem[cut]) & 0xC0) == 0x80) --cut;
  std::string text = host::printable(problem.substr(0, cut));
  text += "...";
  return text;
}

std::string_view without_byte_order_mark(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  return text;
}

// A write's temporary file is ".NAME.writing-XXXXXX" beside the file, the X's as mkstemp makes
// them: a name no person gives a file, so that only the program's own are ever removed.
constexpr std::string_view kWriting = ".writing-";
constexpr std::size_t kRandomPart = 6;

bool is_temporary_of(const std::string& entry, const std::string& name) {
  const std::string prefix = "." + name + std::string(kWriting);
  if (entry.size() != prefix.size() + kRandomPart || entry.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < entry.size(); ++i) {
    const char c = entry[i];
    const bool alphanumeric =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alphanumeric) return false;
  }
  return true;
}

// Removes the temporary files of writes that never finished (killed midway), older than any
// write still going on could be. A symbolic link of that name is no file of ours: left alone.
void remove_stale_temporaries(const std::filesystem::path& folder, const std::string& name) {
  namespace fs = std::filesystem;
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_temporary_of(it->path().filename().string(), name)) continue;
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec) || it->is_symlink(entry_ec)) continue;
    const auto written = fs::last_write_time(it->path(), entry_ec);
    if (entry_ec || now - written < std::chrono::minutes(1)) continue;
    fs::remove(it->path(), entry_ec);
  }
}

// Where a write to the path lands: the path itself, or the file at the end of its chain of
// symbolic links, which may not exist yet.
std::filesystem::path write_target(const std::filesystem::path& path, std::string& error) {
  namespace fs = std::filesystem;
  fs::path target = path;
  for (int links = 0; links < 40; ++links) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
    const fs::path to = fs::read_symlink(target, ec);
    if (ec) {
      error = "cannot follow the link " + target.string() + ": " + ec.message();
      return {};
    }
    target = to.is_absolute() ? to : target.parent_path() / to;
  }
  error = "too many links on the way to " + path.string();
  return {};
}

// Reads the whole file into `text`, as much as a settings file may hold: 0, or the reason it
// could not (EFBIG past the limit).
int read_whole_file(const std::string& path, std::string& text) {
  int reason = 0;
  text = host::read_whole_file(path, kMaxSettingsBytes, reason).value_or(std::string());
  return reason;
}

}  // namespace

SettingsText read_settings_file(const std::string& path) {
  SettingsText read;
  const int reason = read_whole_file(path, read.text);
  if (reason == ENOENT) return read;  // none yet
  if (reason != 0) {
    read.readable = false;
    read.problem =
        "cannot read " + host::printable(path) + ": " +
        (reason == EFBIG ? "it holds more than the " + host::size_text(kMaxSettingsBytes) +
                               " a settings file may hold"
                         : std::string(std::strerror(reason))) +
        "; the window's size and place will not be kept";
  }
  return read;
}

std::vector<std::string> problem_messages(const std::string& path,
                                          const SettingsProblems& problems) {
  const std::string file = host::printable(path);
  std::vector<std::string> messages;
  for (const std::string& line : problems.lines) {
    std::string message = file;
    message += ':';
    message += line;
    message += "; line skipped";
    messages.push_back(std::move(message));
  }
  if (problems.more > 0) {
    messages.push_back(file + ": " + std::to_string(problems.more) + " more bad line" +
                       (problems.more == 1 ? "" : "s") + " skipped");
  }
  return messages;
}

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

void apply_settings(std::string_view text, Options& options, SettingsProblems& problems) {
  int number = 0;
  for_each_line(without_byte_order_mark(text), [&](std::string_view raw) {
    ++number;
    const Line line = split_line(raw);
    if (line.name.empty() && !line.has_equals) return;
    std::optional<std::string> problem;
    if (!line.has_equals || line.name.empty()) {
      problem = "not a setting: a line is \"name = value\"";
    } else if (line.value.empty()) {
      problem.emplace("'");
      problem->append(line.name);
      problem->append("' needs a value");
    } else if (line.name.rfind("--", 0) == 0) {
      problem.emplace("a setting's name has no dashes: '");
      problem->append(line.name.substr(2));
      *problem += '\'';
    } else {
      problem = set_option(line.name, line.value, OptionSource::SettingsFile, options);
    }
    if (!problem) return;
    if (problems.lines.size() < SettingsProblems::kShown) {
      problems.lines.push_back(std::to_string(number) + ": " + shown(*problem));
    } else {
      ++problems.more;
    }
  });
}

std::optional<std::string> options_with_settings(std::string_view text, int argc,
                                                 const char* const* argv, Options& options,
                                                 SettingsProblems& problems) {
  Options merged;
  apply_settings(text, merged, problems);
  if (auto error = parse_options(argc, argv, merged)) return error;
  options = merged;
  return std::nullopt;
}

std::string with_window_changes(std::string_view text, const WindowChanges& changes) {
  std::string out;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    out = kByteOrderMark;
    text.remove_prefix(kByteOrderMark.size());
  }
  // The file's own line ends: CRLF where its first line ends with CR (even without its LF).
  const std::string_view first_line = text.substr(0, text.find('\n'));
  const std::string_view eol = !first_line.empty() && first_line.back() == '\r' ? "\r\n" : "\n";
  std::string window_line;
  if (changes.window) {
    window_line = "window = ";
    window_line += format_window_geometry(*changes.window);
    window_line += eol;
  }
  std::string fullscreen_line;
  if (changes.fullscreen) {
    fullscreen_line = "fullscreen = ";
    fullscreen_line += *changes.fullscreen ? "on" : "off";
    fullscreen_line += eol;
  }
  if (trim(text).empty() && (changes.window || changes.fullscreen)) {
    for (const std::string_view comment :
         {"# skyward-guard settings: one \"name = value\" a line, with the long names of the",
          "# options in 'skyward-guard --help'; the command line wins over this file.",
          "# The window and fullscreen lines are written by the game as its window closes."}) {
      out += comment;
      out += eol;
    }
  }
  bool window_done = !changes.window;
  bool fullscreen_done = !changes.fullscreen;
  for_each_line(text, [&](std::string_view raw) {
    const Line line = split_line(raw);
    if (changes.window && line.has_equals && line.name == "window") {
      if (!window_done) out += window_line;
      window_done = true;
    } else if (changes.fullscreen && line.has_equals && line.name == "fullscreen") {
      if (!fullscreen_done) out += fullscreen_line;
      fullscreen_done = true;
    } else {
      out.append(raw);
      out += '\n';
    }
  });
  if (!window_done) out += window_line;
  if (!fullscreen_done) out += fullscreen_line;
  return out;
}

std::string with_window_state(std::string_view text, const WindowState& state) {
  return with_window_changes(text, {state.windowed, state.fullscreen});
}

bool write_file_atomically(const std::string& path, std::string_view text, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A settings file linked from elsewhere (a folder of dotfiles) stays a link: its target is
  // what is replaced, or made where it is missing.
  const fs::path target = write_target(path, error);
  if (target.empty()) return false;
  const fs::path folder = target.parent_path();
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot make the folder " + folder.string() + ": " + ec.message();
    return false;
  }
  remove_stale_temporaries(folder, target.filename().string());
  std::string temp_name = ".";
  temp_name += target.filename().string();
  temp_name += kWriting;
  temp_name.append(kRandomPart, 'X');
  std::string temp = (folder / temp_name).string();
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

bool keep_window_state(const std::string& path, const SettingsText& read, const Options& opened,
                       const WindowState& state, std::string& error) {
  if (!read.readable) return true;
  if (state.windowed.w <= 0 || state.windowed.h <= 0) return true;
  // What this run changed: how the window was left, where it is not how it opened.
  WindowChanges changes;
  if (opened.window.remembered != state.windowed) changes.window = state.windowed;
  if (opened.window.fullscreen != state.fullscreen) changes.fullscreen = state.fullscreen;
  if (!changes.window && !changes.fullscreen) return true;
  // Merged into the file as it is now, which the player (or another window) may have changed
  // since: every other line stays as they left it.
  std::string now;
  if (const int reason = read_whole_file(path, now); reason != 0 && reason != ENOENT) {
    error = "cannot read " + host::printable(path) + ": " + std::strerror(reason);
    return false;
  }
  const std::string text = with_window_changes(now, changes);
  if (text == now) return true;
  return write_file_atomically(path, text, error);
}

}  // namespace sg::app
