// Settings that last: the settings file's lines as options under the command line, the window's
// state written back into it without losing the player's lines, atomically; and the host's own
// repeat of held keys.
#include "app/settings.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "host/keys/key_repeat.hpp"
#include "machine/scan_codes.hpp"
#include "support/files.hpp"

namespace sg::app {
namespace {

namespace fs = std::filesystem;
using sg::testing::read_file;
using sg::testing::test_dir;

// ---- Reading the file --------------------------------------------------------------------------

TEST(SettingsFile, SetsOptionsByTheirLongNames) {
  Options o;
  SettingsProblems problems;
  apply_settings(
      "# my settings\n"
      "\n"
      "scale = 3\n"
      "  mute=on   # no sound at night\r\n"
      "volume = 80\n"
      "integer-scaling = yes\n"
      "aspect = 1:1\n"
      "scanlines = true\n"
      "pause-on-focus-loss = 1\n"
      "key-repeat = desktop\n"
      "pass-ms = 55\n"
      "fullscreen = on\n"
      "fullscreen = off\n"
      "window = 700x500+100-20",  // no newline at the end
      o, problems);
  EXPECT_TRUE(problems.lines.empty()) << problems.lines.front();
  EXPECT_EQ(o.window.scale, 3);
  EXPECT_TRUE(o.window.mute);
  EXPECT_EQ(o.window.volume, 80);
  EXPECT_TRUE(o.window.integer_scaling);
  EXPECT_EQ(o.window.aspect, host::kSquarePixels);
  EXPECT_TRUE(o.window.scanlines);
  EXPECT_TRUE(o.window.pause_on_focus_loss);
  EXPECT_FALSE(o.window.host_key_repeat);
  EXPECT_EQ(o.pass_ms, 55);
  EXPECT_FALSE(o.window.fullscreen) << "a later line wins over an earlier one";
  ASSERT_TRUE(o.window.remembered);
  EXPECT_EQ(*o.window.remembered, (WindowGeometry{700, 500, true, 100, -20}));
}

TEST(SettingsFile, ABadLineIsNamedByItsNumberAndSkipped) {
  struct Case {
    const char* line;
    const char* says;
  };
  const Case cases[] = {
      {"scale = 11", "2: option --scale takes a whole number from 1 to 10, not '11'"},
      {"colour = red", "2: unknown option 'colour'"},
      {"scanlines", "2: not a setting: a line is \"name = value\""},
      {"= 3", "2: not a setting"},
      {"mute =", "2: 'mute' needs a value"},
      {"--scale = 2", "2: a setting's name has no dashes: 'scale'"},
      {"fullscreen = maybe", "2: option --fullscreen takes on or off, not 'maybe'"},
      {"window = big", "2: option --window takes a size and place"},
      // What one run does or writes has no place in a file that every run reads.
      {"headless = on", "2: --headless belongs on the command line, not in the settings file"},
      {"script = a.txt", "2: --script belongs on the command line"},
      {"replay = game.rec", "2: --replay belongs on the command line"},
      {"record = game.rec", "2: --record belongs on the command line"},
      {"help = on", "2: --help belongs on the command line"},
      {"version = on", "2: --version belongs on the command line"},
      {"clock = 12:00:00.00", "2: --clock belongs on the command line"},
      {"sound-log = s.txt", "2: --sound-log belongs on the command line"},
  };
  for (const Case& c : cases) {
    Options o;
    SettingsProblems problems;
    apply_settings(std::string("volume = 7\n") + c.line + "\nscale = 2\n", o, problems);
    ASSERT_EQ(problems.lines.size(), 1U) << c.line;
    EXPECT_EQ(problems.lines[0].rfind(c.says, 0), 0U) << c.line << " -> " << problems.lines[0];
    EXPECT_EQ(o.window.volume, 7) << "the lines before a bad one count";
    EXPECT_EQ(o.window.scale, 2) << "and so do the lines after it";
    EXPECT_FALSE(o.headless);
    EXPECT_TRUE(o.script_path.empty() && o.replay_path.empty() && o.record_path.empty());
  }
}

// What reaches the terminal from the file is the player's to read: no raw control bytes, no
// endless lines, no flood from a file of garbage; and a byte-order mark some editors write is
// no setting of its own.
TEST(SettingsFile, ProblemsAreEscapedCutShortAndCountedAfterTwenty) {
  const struct {
    const char* name;
    std::string text;
    const char* said;
  } cases[] = {
      {"control bytes and a NUL escaped", std::string("colour\x1b[2J\0x = 1\n", 16),
       "1: unknown option 'colour\\x1B[2J\\x00x'"},
      {"a bad byte escaped, a good UTF-8 character kept", "mute = \xff\xc3\xa9\n",
       "1: option --mute takes on or off, not '\\xFF\xc3\xa9'"},
  };
  for (const auto& c : cases) {
    Options o;
    SettingsProblems problems;
    apply_settings(c.text, o, problems);
    ASSERT_EQ(problems.lines.size(), 1U) << c.name;
    EXPECT_EQ(problems.lines[0], c.said) << c.name;
  }

  // A long value is cut, never inside a character, and the cut is marked.
  Options o;
  SettingsProblems problems;
  apply_settings("aspect = " + std::string(100, 'x') + std::string(10'000, '\xe9') + "\n", o,
                 problems);
  ASSERT_EQ(problems.lines.size(), 1U);
  const std::string& cut = problems.lines[0];
  EXPECT_LT(cut.size(), 800U);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...") << cut;
  EXPECT_EQ(cut.rfind("1: option --aspect takes 4:3 or 1:1, not 'xxx", 0), 0U) << cut;
  EXPECT_EQ(cut.find('\xe9'), std::string::npos) << "a raw byte of no character";

  // After twenty bad lines, one says how many more there were; the good lines still count.
  std::string garbage;
  for (int i = 0; i < 25'000; ++i) garbage += "junk " + std::to_string(i) + "\n";
  SettingsProblems many;
  Options m;
  apply_settings(garbage + "scale = 4\n", m, many);
  EXPECT_EQ(many.lines.size(), 20U);
  EXPECT_EQ(many.lines.back().rfind("20: ", 0), 0U) << many.lines.back();
  EXPECT_EQ(many.more, 24'980);
  EXPECT_EQ(m.window.scale, 4);
  const auto messages = problem_messages("/cfg/settings.conf", many);
  ASSERT_EQ(messages.size(), 21U);
  EXPECT_EQ(messages[0],
            "/cfg/settings.conf:1: not a setting: a line is \"name = value\"; "
            "line skipped");
  EXPECT_EQ(messages[20], "/cfg/settings.conf: 24980 more bad lines skipped");

  // A byte-order mark at the start is passed over, on the first line's name as anywhere else.
  Options b;
  SettingsProblems bom;
  apply_settings("\xEF\xBB\xBFscale = 5\r\nmute = on\r\n", b, bom);
  EXPECT_TRUE(bom.lines.empty()) << bom.lines.front();
  EXPECT_EQ(b.window.scale, 5);
  EXPECT_TRUE(b.window.mute);
}

// A long problem is cut at the last whole character that fits, whatever the width of the
// characters and wherever the limit falls among their bytes.
TEST(SettingsFile, ALongProblemIsCutBetweenCharactersNeverInsideOne) {
  constexpr std::size_t kLongest = 160;
  const std::string problem_start = "option --aspect takes 4:3 or 1:1, not '";
  for (const std::string character : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) {
    for (std::size_t pad = 0; pad < 4; ++pad) {
      std::string value(pad, 'x');
      for (int i = 0; i < 100; ++i) value += character;
      const std::string problem = problem_start + value + "'";
      Options o;
      SettingsProblems problems;
      apply_settings("aspect = " + value + "\n", o, problems);
      ASSERT_EQ(problems.lines.size(), 1U);
      const std::string& line = problems.lines[0];
      SCOPED_TRACE(std::to_string(character.size()) + "-byte characters after " +
                   std::to_string(pad) + " x: " + line);
      ASSERT_EQ(line.rfind("1: ", 0), 0U);
      ASSERT_GE(line.size(), 6U);
      ASSERT_EQ(line.substr(line.size() - 3), "...");
      const std::string shown = line.substr(3, line.size() - 6);
      EXPECT_EQ(problem.rfind(shown, 0), 0U) << "not the problem's start, whole characters";
      EXPECT_LE(shown.size(), kLongest);
      EXPECT_GT(shown.size() + character.size(), kLongest) << "cut shorter than it needs";
    }
  }
}

std::optional<std::string> merge(const std::string& text, std::vector<const char*> args, Options& o,
                                 SettingsProblems& problems) {
  args.insert(args.begin(), "skyward-guard");
  return options_with_settings(text, static_cast<int>(args.size()), args.data(), o, problems);
}

TEST(SettingsFile, TheCommandLineWinsOverTheFile) {
  Options o;
  SettingsProblems problems;
  ASSERT_FALSE(merge("scale = 3\naspect = 1:1\nkey-repeat = desktop\nvolume = 20\n",
                     {"--scale", "2", "--key-repeat", "host"}, o, problems));
  EXPECT_EQ(o.window.scale, 2);
  EXPECT_TRUE(o.window.host_key_repeat);
  EXPECT_EQ(o.window.aspect, host::kSquarePixels)
      << "what the command line leaves alone, the file sets";
  EXPECT_EQ(o.window.volume, 20);

  // A flag given on the command line cannot be turned off by the file, nor the other way round.
  Options f;
  ASSERT_FALSE(merge("fullscreen = off\n", {"--fullscreen"}, f, problems));
  EXPECT_TRUE(f.window.fullscreen);
  EXPECT_TRUE(problems.lines.empty());

  // A bad command line is still an error, and leaves the options as they were.
  Options bad;
  const auto error = merge("scale = 3\n", {"--scale", "zero"}, bad, problems);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("--scale"), std::string::npos) << *error;
  EXPECT_EQ(bad.window.scale, 0);
}

TEST(SettingsFile, LivesUnderTheUsersConfigFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/tmp/cfg", "/home/ann", "/tmp/cfg/skyward-guard/settings.conf"},
      {nullptr, "/home/ann", "/home/ann/.config/skyward-guard/settings.conf"},
      {"", "/home/ann", "/home/ann/.config/skyward-guard/settings.conf"},
      {"relative/cfg", "/home/ann", "/home/ann/.config/skyward-guard/settings.conf"},
      {nullptr, nullptr, ""},
      {"/tmp/cfg", nullptr, "/tmp/cfg/skyward-guard/settings.conf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settings_path(c.xdg, c.home), c.expected)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
  const std::string help = usage_text();
  EXPECT_NE(help.find("$XDG_CONFIG_HOME/skyward-guard/settings.conf"), std::string::npos);
  EXPECT_NE(help.find("~/.config/skyward-guard/settings.conf"), std::string::npos);
  EXPECT_NE(help.find("--key-repeat host|desktop"), std::string::npos);
}

TEST(WindowGeometryText, ReadsAndWritesSizeAndPlace) {
  struct Case {
    const char* text = nullptr;
    std::optional<WindowGeometry> expected;
  };
  const Case cases[] = {
      {"960x720+32+48", WindowGeometry{960, 720, true, 32, 48}},
      {"640x480", WindowGeometry{640, 480, false, 0, 0}},
      {"640x480-10+0", WindowGeometry{640, 480, true, -10, 0}},
      {"640x480+0+0", WindowGeometry{640, 480, true, 0, 0}},  // x 0 keeps its "+"
      {"640x480+1920-5", WindowGeometry{640, 480, true, 1920, -5}},
      {"0x480", std::nullopt},
      {"640x", std::nullopt},
      {"x480", std::nullopt},
      {"640x480+10", std::nullopt},
      {"640x480+10+20+30", std::nullopt},
      {"640x480 +10+20", std::nullopt},
      {"16385x480", std::nullopt},
      {"640*480", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_window_geometry(c.text), c.expected) << c.text;
    if (c.expected && c.expected->placed) {
      EXPECT_EQ(format_window_geometry(*c.expected), c.text) << "written as it is read";
    }
  }
}

// ---- Writing the window's state back -----------------------------------------------------------

TEST(SettingsFile, TheWindowsStateReplacesItsLinesAndKeepsEveryOther) {
  const WindowState state{{800, 600, true, 40, -8}, true};
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"lines changed where they stand",
       "# mine\nwindow = 640x480+0+0\n\nscale = 2   # big\nfullscreen = off\n# end\n",
       "# mine\nwindow = 800x600+40-8\n\nscale = 2   # big\nfullscreen = on\n# end\n"},
      {"missing lines added at the end, after a last line without its newline", "volume = 30",
       "volume = 30\nwindow = 800x600+40-8\nfullscreen = on\n"},
      {"later copies dropped, which would win over the first",
       "window=1x1\nmute = on\nwindow = 2x2\nfullscreen=on\nfullscreen = off\n",
       "window = 800x600+40-8\nmute = on\nfullscreen = on\n"},
      {"a bad line is the player's to mend: kept", "scanlines\nwindow\n",
       "scanlines\nwindow\nwindow = 800x600+40-8\nfullscreen = on\n"},
      {"a file of CRLF lines gets CRLF lines", "mute = on\r\nwindow = 1x1\r\n",
       "mute = on\r\nwindow = 800x600+40-8\r\nfullscreen = on\r\n"},
      {"a byte-order mark stays, and its line is still a setting",
       "\xEF\xBB\xBFwindow = 1x1\nfullscreen = off\n",
       "\xEF\xBB\xBFwindow = 800x600+40-8\nfullscreen = on\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(with_window_state(c.before, state), c.after) << c.name;
    EXPECT_EQ(with_window_state(c.after, state), c.after) << c.name << ": written twice";
  }
  // Written twice, the same text, whatever the first line's end.
  for (const char* before : {"", "\r\n", "volume = 30\r", "\n\r\n", "# a\r\n# b\n"}) {
    const std::string once = with_window_state(before, state);
    EXPECT_EQ(with_window_state(once, state), once) << "[" << before << "]";
  }
  // A new file says what it is, and reads back as the state written.
  const std::string fresh = with_window_state("", state);
  EXPECT_EQ(fresh.rfind("# ", 0), 0U) << fresh;
  Options o;
  SettingsProblems problems;
  apply_settings(fresh, o, problems);
  EXPECT_TRUE(problems.lines.empty());
  ASSERT_TRUE(o.window.remembered);
  EXPECT_EQ(*o.window.remembered, state.windowed);
  EXPECT_TRUE(o.window.fullscreen);
}

// A settings file on disk read at a run's start, changed (or not) while its window was open, and
// the window's state written back at its close.
class SettingsAtClose : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_dir("settings");
    path_ = (dir_ / "settings.conf").string();
  }

  // The file as the run found it at start.
  SettingsText start(const std::string& text) {
    fs::remove(path_);
    std::ofstream(path_, std::ios::binary) << text;
    return read_settings_file(path_);
  }

  // The file as the player (or another window) left it while the window was open: a new file,
  // as an editor saving it may make.
  void edit(const char* text) {
    fs::remove(path_);
    std::ofstream(path_, std::ios::binary) << text;
  }

  // The file's inode: a write replaces the file by renaming a new one over it, so a file that
  // keeps its inode was never written.
  ino_t inode() const {
    struct stat info {};
    return stat(path_.c_str(), &info) == 0 ? info.st_ino : 0;
  }

  // The names beside the file other than its own.
  std::vector<std::string> others() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename() != "settings.conf") {
        names.push_back(entry.path().filename().string());
      }
    }
    return names;
  }

  fs::path dir_;
  std::string path_;
};

constexpr const char* kNewFileHeader =
    "# skyward-guard settings: one \"name = value\" a line, with the long names of the\n"
    "# options in 'skyward-guard --help'; the command line wins over this file.\n"
    "# The window and fullscreen lines are written by the game as its window closes.\n";

// Only what this run changed is written, into the file as it is on disk at the close: what the
// player or a second window wrote meanwhile stays, and so does every line the run cannot use.
// What the run changed is how its window was left other than it opened, so that what one run's
// command line asked for stays that run's.
TEST_F(SettingsAtClose, WritesBackOnlyWhatTheRunChangedIntoTheFileAsItIsNow) {
  const WindowState moved{{800, 600, true, 40, -8}, false};
  const WindowState moved_fullscreen{moved.windowed, true};
  const WindowState stayed{{640, 480, true, 0, 0}, false};
  const WindowState stayed_fullscreen{stayed.windowed, true};
  const char* const removed = "(removed)";
  struct Case {
    const char* name = nullptr;
    const char* at_start = nullptr;
    const char* command_line = nullptr;  // words between spaces
    const char* meanwhile = nullptr;     // the file when the window closes: as at start where null
    WindowState left;
    const char* after = nullptr;  // null: the file is not written at all
  };
  const Case cases[] = {
      {"the player's edit meanwhile stays, the moved window is written",
       "scale = 2\nwindow = 640x480+0+0\nfullscreen = off\n", "",
       "# edited while it ran\nscale = 3\nmute = on\nwindow = 640x480+0+0\nfullscreen = off\n",
       moved,
       "# edited while it ran\nscale = 3\nmute = on\nwindow = 800x600+40-8\nfullscreen = off\n"},
      {"a second window's place stays where this one did not move; its fullscreen is written",
       "window = 640x480+0+0\nfullscreen = off\n", "", "window = 1024x768+5+5\nfullscreen = off\n",
       stayed_fullscreen, "window = 1024x768+5+5\nfullscreen = on\n"},
      {"this run's move wins over a place written meanwhile; the fullscreen it left alone stays",
       "window = 640x480+0+0\n", "", "window = 320x200+1+1   # theirs\nfullscreen = on\n", moved,
       "window = 800x600+40-8\nfullscreen = on\n"},
      {"lines it cannot use, comments, blanks and order kept as the player left them",
       "window = 640x480+0+0\nfullscreen = off\n", "",
       "\n# top\ncolour = red\nfullscreen = off # mine\n\nwindow = 1x1\n  junk line\nvolume=9",
       moved,
       "\n# top\ncolour = red\nfullscreen = off # mine\n\nwindow = 800x600+40-8\n  junk line\n"
       "volume=9\n"},
      {"CRLF lines and a byte-order mark of the file as it is now",
       "window = 640x480+0+0\r\nfullscreen = off\r\n", "",
       "\xEF\xBB\xBFmute = on\r\nwindow = 640x480+0+0\r\nfullscreen = off\r\n", moved_fullscreen,
       "\xEF\xBB\xBFmute = on\r\nwindow = 800x600+40-8\r\nfullscreen = on\r\n"},
      {"a file removed meanwhile is made again with only what changed",
       "scale = 2\nwindow = 640x480+0+0\nfullscreen = off\n", "", removed, moved,
       "(new)window = 800x600+40-8\n"},
      {"a first run writes its window, and no fullscreen line where it did not change", "", "",
       nullptr, stayed, "(new)window = 640x480+0+0\n"},
      {"nothing changed: not written, though the lines are spelt otherwise",
       "window=640x480+0+0   # my place\nfullscreen = no\n", "", nullptr, stayed, nullptr},
      {"nothing changed from the line the run read, the last of its name",
       "window = 1x1\nwindow = 640x480+0+0\nfullscreen = on\nfullscreen = off\n", "", nullptr,
       stayed, nullptr},
      {"nothing changed, and the player's edit of the window line meanwhile stays",
       "window = 640x480+0+0\nfullscreen = off\n", "", "window = 900x700+9+9\nfullscreen = off\n",
       stayed, nullptr},
      {"changed, but another window already wrote the same: not written again",
       "window = 640x480+0+0\nfullscreen = off\n", "", "window = 800x600+40-8\nfullscreen = off\n",
       moved, nullptr},
      {"what the command line asked for one run is not written",
       "window = 640x480+0+0\nfullscreen = off\n", "--fullscreen --window 800x600+40-8", nullptr,
       moved_fullscreen, nullptr},
      {"what the player did after it is", "# mine\nwindow = 320x200+0+0\n",
       "--fullscreen --window 800x600+40-8", nullptr, stayed,
       "# mine\nwindow = 640x480+0+0\nfullscreen = off\n"},
      {"a value the run could not use is the player's to mend: kept",
       "window = big\nfullscreen = maybe\n", "", nullptr, stayed,
       "window = 640x480+0+0\nfullscreen = maybe\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingsText read = start(c.at_start);
    ASSERT_TRUE(read.readable);
    // The options the window opened with, as the run makes them.
    std::istringstream words(c.command_line);
    std::vector<std::string> command_line{"skyward-guard"};
    for (std::string word; words >> word;) command_line.push_back(word);
    std::vector<const char*> args(command_line.size());
    for (std::size_t i = 0; i < args.size(); ++i) args[i] = command_line[i].c_str();
    Options opened;
    SettingsProblems problems;
    ASSERT_FALSE(options_with_settings(read.text, static_cast<int>(args.size()), args.data(),
                                       opened, problems));
    if (c.meanwhile == removed) {
      fs::remove(path_);
    } else if (c.meanwhile) {
      edit(c.meanwhile);
    }
    const std::string before = read_file(path_);
    const ino_t before_inode = inode();
    std::string error;
    ASSERT_TRUE(keep_window_state(path_, read, opened, c.left, error)) << error;
    if (c.after) {
      std::string after = c.after;
      if (after.rfind("(new)", 0) == 0) after.replace(0, 5, kNewFileHeader);
      EXPECT_EQ(read_file(path_), after);
      EXPECT_NE(inode(), before_inode) << "written in place, not replaced whole";
    } else {
      EXPECT_EQ(read_file(path_), before);
      EXPECT_EQ(inode(), before_inode) << "the file was written though nothing changed";
    }
    EXPECT_TRUE(others().empty()) << others().front();
  }
}

// A file that could not be read at start is left alone, and so is one that cannot be read at
// the close: the run would lose the lines it cannot see. The second is said.
TEST_F(SettingsAtClose, AFileThatCannotBeReadAtTheCloseIsLeftAloneAndSaid) {
  const SettingsText read = start("window = 640x480+0+0\n");
  fs::remove(path_);
  fs::create_directories(path_);  // no file to read, nor to replace
  std::string error;
  EXPECT_FALSE(keep_window_state(path_, read, Options{}, {{800, 600, true, 1, 1}, true}, error));
  EXPECT_EQ(error, "cannot read " + path_ + ": " + std::strerror(EISDIR)) << error;
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_TRUE(others().empty()) << others().front();
}

TEST(SettingsFile, IsReplacedWholeInFoldersMadeOnTheWay) {
  const fs::path dir = test_dir("settings");
  const std::string path = (dir / "a" / "b" / "settings.conf").string();
  std::string error;
  ASSERT_TRUE(write_file_atomically(path, "scale = 2\n", error)) << error;
  EXPECT_EQ(read_file(path), "scale = 2\n");

  // Replaced, keeping the player's permissions, with nothing left beside it.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(write_file_atomically(path, "scale = 3\n", error)) << error;
  EXPECT_EQ(read_file(path), "scale = 3\n");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600U);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir / "a" / "b")) ++entries;
  EXPECT_EQ(entries, 1) << "a temporary file was left behind";

  // A file linked from elsewhere stays a link; its target takes the new text.
  const fs::path target = dir / "dotfiles" / "settings.conf";
  fs::create_directories(target.parent_path());
  std::ofstream(target) << "mute = on\n";
  const fs::path link = dir / "link" / "settings.conf";
  fs::create_directories(link.parent_path());
  fs::create_symlink(target, link);
  ASSERT_TRUE(write_file_atomically(link.string(), "mute = off\n", error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(target), "mute = off\n");

  // Where the folder cannot be made, it says why and writes nothing.
  std::ofstream(dir / "plain") << "x";
  EXPECT_FALSE(write_file_atomically((dir / "plain" / "settings.conf").string(), "y", error));
  EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

// A write killed before its rename leaves its temporary file: the next write removes it. Only
// the program's own, though: a name of the player's that looks like one stays, and so does a
// temporary so new that it may be another run's write going on now.
TEST(SettingsFile, AWriteRemovesOnlyItsOwnStaleTemporaries) {
  const fs::path dir = test_dir("settings");
  const fs::path path = dir / "settings.conf";
  std::ofstream(path) << "scale = 2\n";
  // One a killed write leaves, to learn the pattern from the program itself.
  std::string error;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Killed by the file size limit in the middle of writing its temporary (no core file).
    struct rlimit limit {
      4096, 4096
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    struct rlimit no_core {
      0, 0
    };
    setrlimit(RLIMIT_CORE, &no_core);
    std::string unused;
    write_file_atomically(path.string(), std::string(100'000, '#'), unused);
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  std::string left_by_kill;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename() != "settings.conf") left_by_kill = entry.path().filename();
  }
  ASSERT_EQ(left_by_kill.rfind(".settings.conf.", 0), 0U) << left_by_kill;
  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {left_by_kill, true},
      {".settings.conf.writing-Ab12Cd", true},
      {".settings.conf.writing-000000", true},
      // The player's own files beside it.
      {".settings.conf.backup", false},
      {".settings.conf.orig", false},
      {".settings.conf.Ab12Cd", false},
      {".settings.conf.writing-Ab12C", false},
      {".settings.conf.writing-Ab12Cde", false},
      {".settings.conf.writing-Ab 2Cd", false},
      {".settings.conf.writing-Ab12Cd~", false},
      {"settings.conf.writing-Ab12Cd", false},
      {".other.conf.writing-Ab12Cd", false},
      {"notes.txt", false},
  };
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const Case& c : cases) {
    if (!fs::exists(dir / c.name)) std::ofstream(dir / c.name) << "scale = 9\n";
    fs::last_write_time(dir / c.name, an_hour_ago);
  }
  // Another run's write going on now.
  const fs::path fresh = dir / ".settings.conf.writing-Xy34Zw";
  std::ofstream(fresh) << "scale = 8\n";
  // A symbolic link named like a stale temporary is no file of ours, nor is what it points at.
  const fs::path linked = dir / "mine.conf";
  std::ofstream(linked) << "mine\n";
  fs::last_write_time(linked, an_hour_ago);
  const fs::path link = dir / ".settings.conf.writing-Li9kEd";
  fs::create_symlink(linked, link);
  const fs::path dangling = dir / ".settings.conf.writing-Da9gLe";
  fs::create_symlink(dir / "nowhere", dangling);

  ASSERT_TRUE(write_file_atomically(path.string(), "scale = 3\n", error)) << error;
  EXPECT_EQ(read_file(path), "scale = 3\n");
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(fs::symlink_status(dir / c.name)), !c.removed) << c.name;
  }
  EXPECT_TRUE(fs::exists(fresh)) << "another run's write going on was removed";
  EXPECT_TRUE(fs::is_symlink(link)) << "a link named like a temporary was removed";
  EXPECT_EQ(read_file(linked), "mine\n");
  EXPECT_TRUE(fs::is_symlink(dangling));
}

// A write that fails midway leaves nothing of its own beside the file, and the file as it was.
TEST(SettingsFile, AFailedWriteLeavesNoTemporaryBehind) {
  struct Case {
    const char* name;
    bool settings_is_a_folder;  // the rename fails
    bool size_limited;          // the writing fails
    const char* says;
  };
  const Case cases[] = {
      {"the rename fails", true, false, "cannot replace "},
      {"the writing fails", false, true, "cannot write "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = test_dir("settings");
    const fs::path path = dir / "settings.conf";
    if (c.settings_is_a_folder) {
      fs::create_directories(path);
    } else {
      std::ofstream(path) << "scale = 2\n";
    }
    // In a child, as the size limit is the process's own.
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipe_ends[0]);
      if (c.size_limited) {
        signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
        struct rlimit limit {
          4096, 4096
        };
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      std::string error;
      const bool written = write_file_atomically(path.string(), std::string(100'000, '#'), error);
      const ssize_t sent = write(pipe_ends[1], error.data(), error.size());
      _exit(written ? 1 : sent >= 0 ? 0 : 2);
    }
    close(pipe_ends[1]);
    std::string error;
    char buffer[512];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
      error.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipe_ends[0]);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written though it should fail";
    EXPECT_EQ(error.rfind(c.says, 0), 0U) << error;
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().filename() != "settings.conf") beside.push_back(entry.path().filename());
    }
    EXPECT_TRUE(beside.empty()) << beside.front() << " was left behind";
    if (!c.settings_is_a_folder) {
      EXPECT_EQ(read_file(path), "scale = 2\n");
    }
  }
}

// A link whose target is missing (the folder of dotfiles not yet checked out) stays a link, and
// the file is made where it points, as for any other link.
TEST(SettingsFile, ALinkToAMissingFileIsWrittenThrough) {
  const fs::path dir = test_dir("settings");
  const fs::path link = dir / "config" / "settings.conf";
  fs::create_directories(link.parent_path());
  fs::create_symlink("../dotfiles/sg/settings.conf", link);
  std::string error;
  ASSERT_TRUE(write_file_atomically(link.string(), "mute = on\n", error)) << error;
  EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced by a plain file";
  EXPECT_EQ(read_file(dir / "dotfiles" / "sg" / "settings.conf"), "mute = on\n");
  // A chain of links ends at the same place.
  const fs::path outer = dir / "outer.conf";
  fs::create_symlink(link, outer);
  ASSERT_TRUE(write_file_atomically(outer.string(), "mute = off\n", error)) << error;
  EXPECT_TRUE(fs::is_symlink(outer) && fs::is_symlink(link));
  EXPECT_EQ(read_file(dir / "dotfiles" / "sg" / "settings.conf"), "mute = off\n");
  // A loop of links is refused with a reason.
  fs::create_symlink(dir / "b.conf", dir / "a.conf");
  fs::create_symlink(dir / "a.conf", dir / "b.conf");
  EXPECT_FALSE(write_file_atomically((dir / "a.conf").string(), "x\n", error));
  EXPECT_NE(error.find("links"), std::string::npos) << error;
}

// A settings file that exists but cannot be read (left owned by root after one run with sudo)
// is never replaced by one holding only the window's lines. Tried as an ordinary user: a child
// process that drops to "nobody" when the tests run as root.
TEST(SettingsFile, AFileThatCannotBeReadIsNeverReplaced) {
  const fs::path dir = test_dir("settings");
  const std::string kept = "# mine\nscale = 3\nwindow = 640x480+0+0\n";
  const fs::path path = dir / "settings.conf";
  std::ofstream(path) << kept;
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  // The folder is the player's to write in: the file could be renamed over.
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    const SettingsText read = read_settings_file(path.string());
    if (read.readable || !read.text.empty()) _exit(11);
    if (read.problem != "cannot read " + path.string() + ": " + std::strerror(EACCES) +
                            "; the window's size and place will not be kept") {
      _exit(12);
    }
    std::string error;
    if (!keep_window_state(path.string(), read, Options{}, {{800, 600, true, 5, 5}, true}, error)) {
      _exit(13);
    }
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: cannot drop to nobody, 11: read as readable, "
                                       "12: another message, 13: a write failed";
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  EXPECT_EQ(read_file(path), kept) << "the player's file was replaced";
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1);

  // A file read whole is written back; one that is missing is made.
  std::string error;
  const SettingsText read = read_settings_file(path.string());
  ASSERT_TRUE(read.readable);
  ASSERT_TRUE(
      keep_window_state(path.string(), read, Options{}, {{800, 600, true, 5, 5}, true}, error));
  EXPECT_EQ(read_file(path), "# mine\nscale = 3\nwindow = 800x600+5+5\nfullscreen = on\n");
  const SettingsText none = read_settings_file((dir / "none.conf").string());
  EXPECT_TRUE(none.readable && none.text.empty() && none.problem.empty());
  // A folder where the file should be is no file to read, nor to replace.
  fs::create_directories(dir / "folder.conf");
  const SettingsText folder = read_settings_file((dir / "folder.conf").string());
  EXPECT_FALSE(folder.readable);
  EXPECT_NE(folder.problem.find(std::strerror(EISDIR)), std::string::npos) << folder.problem;
}

// ---- The real program
// ----------------------------------------------------------------------------

// Runs the program with this settings file and no display; returns what it wrote to stderr.
std::string run_with_settings(const fs::path& dir, const std::string& settings,
                              const std::string& args, int& status) {
  fs::create_directories(dir / "config" / "skyward-guard");
  std::ofstream(dir / "config" / "skyward-guard" / "settings.conf") << settings;
  std::ofstream(dir / "script.txt") << "wait 10\n";
  const std::string command = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                              "-u SDL_VIDEODRIVER XDG_CONFIG_HOME='" + dir.string() + "/config' '" +
                              SG_BINARY + "' " + args + " 2>stderr.txt >/dev/null";
  const int raw = std::system(command.c_str());
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return read_file(dir / "stderr.txt");
}

TEST(SettingsFile, IsReadForTheWindowAndNeverForAHeadlessRun) {
  const fs::path dir = test_dir("settings");
  const std::string settings = "# mine\nscale = 2\npass-ms = slow\nheadless = on\n";
  const std::string file = (dir / "config" / "skyward-guard" / "settings.conf").string();
  int status = -1;
  // For the window: both bad lines named with their numbers, then the window cannot open here.
  const std::string window = run_with_settings(dir, settings, "--mute", status);
  EXPECT_EQ(status, 1) << window;
  EXPECT_NE(window.find("skyward-guard: " + file +
                        ":3: option --pass-ms takes a whole number from 1 to 1000, not 'slow'; "
                        "line skipped\n"),
            std::string::npos)
      << window;
  EXPECT_NE(window.find(file + ":4: --headless belongs on the command line"), std::string::npos)
      << window;
  EXPECT_NE(window.find("cannot open a window"), std::string::npos) << "a bad line is never fatal\n"
                                                                    << window;

  const std::string headless =
      run_with_settings(dir, settings, "--headless --script script.txt", status);
  EXPECT_EQ(status, 0) << headless;
  EXPECT_EQ(headless, "") << "a headless run read the settings file";
  EXPECT_EQ(read_file(file), settings) << "and nothing was written back";
}

// The real program, as an ordinary user, with a settings file it cannot read: said once at
// start, and the run goes on (here to the missing display).
TEST(SettingsFile, TheProgramSaysOnceThatAnUnreadableFileWillNotBeKept) {
  const fs::path dir = test_dir("settings");
  const fs::path file = dir / "config" / "skyward-guard" / "settings.conf";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "scale = 2\n";
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  std::string as_user;
  if (geteuid() == 0) {
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv";
    as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  } else {
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
  }
  const std::string command = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                              "-u SDL_VIDEODRIVER XDG_CONFIG_HOME='" + dir.string() + "/config' " +
                              as_user + "'" + SG_BINARY + "' --mute 2>stderr.txt >/dev/null";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
  const std::string said = read_file(dir / "stderr.txt");
  const std::string line = "skyward-guard: cannot read " + file.string() + ": " +
                           std::strerror(EACCES) +
                           "; the window's size and place will not be kept\n";
  EXPECT_EQ(said.rfind(line, 0), 0U) << said;
  EXPECT_EQ(said.find(line, 1), std::string::npos) << "said more than once\n" << said;
  EXPECT_NE(said.find("cannot open a window"), std::string::npos) << said;
}

}  // namespace
}  // namespace sg::app

// ---- The host's key repeat
// -----------------------------------------------------------------------

namespace sg::host {
namespace {

TEST(KeyRepeater, AHeldKeyRepeatsAfter250MsThenEveryPeriod) {
  constexpr machine::Key kRight{0, machine::code(machine::Scan::Right)};
  constexpr machine::Key kUp{0, machine::code(machine::Scan::Up)};
  constexpr int kCodeRight = 1;
  constexpr int kCodeUp = 2;
  struct Step {
    enum Kind { Press, Release, ReleaseAll, Tick } kind;
    int64_t at_us;
    int code = 0;
    std::vector<machine::Key> typed = {};
    int64_t next_due_after = -1;  // when the next repeat falls due after this step
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"the first repeat waits 250 ms, the next ones one period each",
       {{Step::Press, 1'000, kCodeRight, {}, 251'000},
        {Step::Tick, 250'999, 0, {}, 251'000},
        {Step::Tick, 251'000, 0, {kRight}, 291'000},
        {Step::Tick, 290'000, 0, {}, 291'000},
        {Step::Tick, 291'000, 0, {kRight}, 331'000},
        {Step::Tick, 331'500, 0, {kRight}, 371'000}}},
      {"late: one repeat, not a burst, and the rate goes on from then",
       {{Step::Press, 0, kCodeRight, {}, 250'000},
        {Step::Tick, 1'000'000, 0, {kRight}, 1'040'000},
        {Step::Tick, 1'040'000, 0, {kRight}, 1'080'000}}},
      {"released: no more",
       {{Step::Press, 0, kCodeRight, {}, 250'000},
        {Step::Tick, 250'000, 0, {kRight}, 290'000},
        {Step::Release, 260'000, kCodeRight, {}, -1},
        {Step::Tick, 400'000, 0, {}, -1}}},
      {"two held keys repeat each on its own time; one released leaves the other",
       {{Step::Press, 0, kCodeRight, {}, 250'000},
        {Step::Press, 100'000, kCodeUp, {}, 250'000},
        {Step::Tick, 250'000, 0, {kRight}, 290'000},
        {Step::Tick, 350'000, 0, {kRight, kUp}, 390'000},
        {Step::Release, 360'000, kCodeRight, {}, 390'000},
        {Step::Tick, 390'000, 0, {kUp}, 430'000}}},
      {"pressed again: the wait starts again",
       {{Step::Press, 0, kCodeRight, {}, 250'000},
        {Step::Press, 200'000, kCodeRight, {}, 450'000},
        {Step::Tick, 300'000, 0, {}, 450'000}}},
      {"the keyboard lost: every key let go",
       {{Step::Press, 0, kCodeRight, {}, 250'000},
        {Step::Press, 0, kCodeUp, {}, 250'000},
        {Step::ReleaseAll, 10'000, 0, {}, -1},
        {Step::Tick, 300'000, 0, {}, -1}}},
  };
  for (const Case& c : cases) {
    KeyRepeater repeater(40'000);
    const std::vector<machine::Key> keys_of[] = {{}, {kRight}, {kUp}};
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      std::vector<machine::Key> typed;
      switch (step.kind) {
        case Step::Press:
          repeater.press(step.code, keys_of[step.code][0], step.at_us);
          break;
        case Step::Release:
          repeater.release(step.code);
          break;
        case Step::ReleaseAll:
          repeater.release_all();
          break;
        case Step::Tick:
          repeater.tick(step.at_us, typed);
          break;
      }
      EXPECT_EQ(typed, step.typed) << c.name << ", step " << i;
      EXPECT_EQ(repeater.next_due_us(), step.next_due_after) << c.name << ", step " << i;
    }
  }
}

}  // namespace
}  // namespace sg::host
