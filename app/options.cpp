// The command line.
#include "app/options.hpp"

#include <charconv>
#include <string_view>

#include "host/recording/script.hpp"

namespace sg::app {

// Turns option text, from the command line or the settings file, into an Options. parse_options
// walks the arguments, looks each name up in kOptions to learn whether a value follows, and hands
// name and value to set_option, which is also the way in for settings file values. set_option
// checks the value with the small parsers here and stores it. Errors travel as an optional string,
// so nullopt means success. The number parser accepts a text only when it is used up whole and
// within the bounds, and leaves `out` alone otherwise.
bool parse_int(std::string_view text, int low, int high, int& out) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return false;
  }
  out = value;
  return true;
}

std::string usage_text() {
  // Plain text with its numbers typed in, so a change elsewhere has to be repeated here: the
  // ranges in set_option, the defaults in Options, and kBestGames and kLastGames, which appear as
  // 50 and 20.
  return R"(Usage: skyward-guard [OPTIONS]

Defend six cities from twelve incoming missiles. Steer the sight with the arrow keys and launch
an interceptor with Esc.

Window options:
  --scale N            window size as a multiple of the picture, 320x240 (320x200 with
                       --aspect 1:1), from 1 to 10, lowered to what the desktop holds
                       (default: the size the window was left at, or what fits)
  --fullscreen         start in fullscreen (Alt+Enter or F11 toggles)
  --integer-scaling on|off
                       on: every pixel the same whole number of screen pixels, the shape the
                       nearest that allows, black bars around; off (default): the exact shape,
                       enlarged sharply and smoothed only along pixel edges
  --aspect 4:3|1:1     shape of the picture: 4:3 as on a monitor of the time (default), or
                       square pixels (16:10)
  --scanlines          darken every other row of the window slightly, like a monitor's lines
  --pause-on-focus-loss  pause while the window is not in front
  --key-repeat host|desktop
                       host (default): a held arrow key moves again after 250 ms, then once
                       every battle pass, the same on every desktop; desktop: the desktop's
                       own repeat, for every key
  --window WxH+X+Y     the window's size and place (remembered in the settings file)
  --mute               no sound (the audio device is not opened)
  --volume N           sound volume 0-100 (default 50)
  --pass-ms N          length of a battle pass in milliseconds (1-1000, default 40)

Recording:
  --record FILE        write the game as it is played, to replay it exactly
  --replay FILE        play a recorded game (in the window: live keys are ignored until the
                       recording ends; with --headless: no window, to its end); FILE may
                       also hold a link to a game, as the page's "Share this game" makes
  --link FILE          print the link to the game recorded in FILE ("#replay=...": put it after
                       the page's address), and exit
  A recording or a link is data: keys, times of day, key reads and its end ("quit"). A line
  that writes a file or steers the run (shot, text, state, dump, wait, until, end) is refused
  in one; with --headless --replay FILE --script AFTER, AFTER's lines run where the recording
  stops (at its quit, or after its last key and time of day).

Your games (each battle that ends, won or lost, with its recording to its end screen):
  --games              list the kept games best first (date, handicap, warhead size, score,
                       won or lost, id), and exit
  --replay-game ID     play the kept game ID as --replay plays a recording (to its end screen)
  --forget-games       remove every kept game, and exit
  --keep-games         keep the games of a --headless run too (the window keeps its games
                       unless the settings file says "keep-games = off")
  Kept in $XDG_DATA_HOME/skyward-guard/games/ (default ~/.local/share/skyward-guard/games/),
  one file per game: the best 50 scores and the last 20 games stay, the rest go as new ones
  come. A replayed game is not kept again. The game's own screens are unchanged: its highest
  score is still the run's.

Headless options (no window, no audio; a virtual clock driven by a script):
  --headless           run without a window
  --script FILE        the script to run (--headless needs it, or --replay)
  --clock HH:MM:SS.hh  time of day at start (default 12:00:00.00)
  --sound-log FILE     write one line per tone: start ms, frequency Hz, length in units
  (--record also works with --headless --script: the script's game as a recording)

Limits: a recording, or a link to one (and the recording a link carries), and a script may
  hold up to 16 MiB each, the settings file up to 1 MiB; a larger file is refused at once,
  with its size and the limit.

Settings file: $XDG_CONFIG_HOME/skyward-guard/settings.conf
  (default ~/.config/skyward-guard/settings.conf), read by the window, never with --headless.
  One "name = value" a line with a window option's long name ("scale = 3", "mute = on": flags
  take on or off); # starts a comment; the command line wins over the file. The window writes
  its size, place and fullscreen state there when it closes.

Other:
  --help               this text
  --version            the version

Keys: arrows move the sight, Esc launches; digits and Enter at the prompts; Y/N at the end.
Window keys: Alt+Enter or F11 fullscreen; F12 screenshot (a PNG in the current folder);
  Pause pauses and resumes; closing the window ends the game.

Gamepad: d-pad or left stick = arrows (they repeat while held); A = Esc (launch);
  LB/RB choose a digit (shown at the bottom of the window), B types it; Start = Enter;
  Back = Backspace; Y = "Y", X = "N"; Guide = Pause.
)";
}

namespace {

// Nothing is a flag: on the command line it stands alone and means "on". Value makes parse_options
// take the following argument as well.
enum class Takes { Nothing, Value };

struct OptionSpec {
  // Without the dashes, as a settings file line has it; parse_options strips them before looking a
  // name up.
  std::string_view name;
  Takes takes;
  // Options about one run alone (what to run, what to write) have no place in the settings file.
  bool in_file;
};

// A new option needs a row here and a branch in set_option. With only the row, a flag would be
// accepted and do nothing, and a Value option would fall to the last branch and overwrite
// replay_path. "integer-scaling" is a Value although it is on or off, so the command line has to
// spell the word out.
constexpr OptionSpec kOptions[] = {
    {"help", Takes::Nothing, false},         {"version", Takes::Nothing, false},
    {"scale", Takes::Value, true},           {"fullscreen", Takes::Nothing, true},
    {"integer-scaling", Takes::Value, true}, {"aspect", Takes::Value, true},
    {"scanlines", Takes::Nothing, true},     {"pause-on-focus-loss", Takes::Nothing, true},
    {"key-repeat", Takes::Value, true},      {"window", Takes::Value, true},
    {"mute", Takes::Nothing, true},          {"volume", Takes::Value, true},
    {"pass-ms", Takes::Value, true},         {"record", Takes::Value, false},
    {"replay", Takes::Value, false},         {"headless", Takes::Nothing, false},
    {"script", Takes::Value, false},         {"clock", Takes::Value, false},
    {"sound-log", Takes::Value, false},      {"link", Takes::Value, false},
    {"games", Takes::Nothing, false},        {"forget-games", Takes::Nothing, false},
    {"replay-game", Takes::Value, false},    {"keep-games", Takes::Nothing, true},
};

// Matches whole names only, with no shortened forms. The pointer is into the constant table and
// stays valid for the whole run; nullptr means an unknown name.
const OptionSpec* find_option(std::string_view name) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

// Case matters: "On" is refused from either source. The wider set of words is for the settings
// file alone, so "--integer-scaling yes" is an error while "integer-scaling = yes" in the file is
// not.
std::optional<bool> parse_switch(std::string_view value, OptionSource source) {
  if (value == "on") return true;
  if (value == "off") return false;
  if (source == OptionSource::SettingsFile) {
    if (value == "yes" || value == "true" || value == "1") return true;
    if (value == "no" || value == "false" || value == "0") return false;
  }
  return std::nullopt;
}

// Reads one signed number off the front of `text` and removes it, leaving the rest for the next
// call: "+100-20" gives 100 and leaves "-20". On failure `text` and `out` are unchanged.
bool parse_signed(std::string_view& text, int low, int high, int& out) {
  std::size_t length = 0;
  if (length < text.size() && (text[length] == '-' || text[length] == '+')) ++length;
  while (length < text.size() && text[length] >= '0' && text[length] <= '9') ++length;
  std::string_view number = text.substr(0, length);
  // parse_int does not accept a plus sign, so it is dropped first. A sign with no digits after it
  // leaves "" or "-", which parse_int refuses.
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  if (!parse_int(number, low, high, out)) return false;
  text.remove_prefix(length);
  return true;
}

}  // namespace

// Traced on "640x480+100-20": the part before the 'x' gives w = 640, the digits after it h = 480,
// then the two signed reads give x = 100 and y = -20.
std::optional<WindowGeometry> parse_window_geometry(std::string_view text) {
  constexpr int kLargest = 16384;
  WindowGeometry g;
  const auto x = text.find('x');
  // The lower bound of 1 refuses zero and negative widths; an empty width, as in "x480", fails
  // because there is no number to read.
  if (x == std::string_view::npos || !parse_int(text.substr(0, x), 1, kLargest, g.w)) {
    return std::nullopt;
  }
  text.remove_prefix(x + 1);
  // The height has no mark after it, so its digits are counted to find where it stops. With none,
  // as in "640x", parse_int gets an empty text and fails.
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (!parse_int(text.substr(0, digits), 1, kLargest, g.h)) return std::nullopt;
  text.remove_prefix(digits);
  // A size alone is complete; it returns before g.placed is set, so the coordinates are not to be
  // used.
  if (text.empty()) return g;
  // Each place starts with its sign: +X+Y, +X-Y, ...
  if (text.front() != '+' && text.front() != '-') return std::nullopt;
  if (!parse_signed(text, -kLargest, kLargest, g.x)) return std::nullopt;
  // A place needs both coordinates: "640x480+100" is refused here.
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return std::nullopt;
  // Anything left after the second coordinate makes the whole text invalid, so "640x480+100-20z"
  // is refused.
  if (!parse_signed(text, -kLargest, kLargest, g.y) || !text.empty()) return std::nullopt;
  g.placed = true;
  return g;
}

// The reverse of parse_window_geometry: what it writes reads back as the same geometry while the
// numbers are within that function's bounds.
std::string format_window_geometry(const WindowGeometry& g) {
  std::string text = std::to_string(g.w) + "x" + std::to_string(g.h);
  if (g.placed) {
    // Appended piece by piece: GCC 12 warns (-Wrestrict) of "literal + string" when optimising.
    if (g.x >= 0) text += '+';
    // A negative number brings its own minus sign, and so a plus is added only from zero up. Every
    // coordinate then starts with a sign, as the parser requires.
    text += std::to_string(g.x);
    if (g.y >= 0) text += '+';
    text += std::to_string(g.y);
  }
  return text;
}

std::optional<std::string> set_option(std::string_view name, std::string_view v,
                                      OptionSource source, Options& o) {
  const OptionSpec* spec = find_option(name);
  if (!spec) return "unknown option '" + std::string(name) + "'";
  const std::string dashed = "--" + std::string(name);
  // An option known but not allowed in the file gets a message of its own, so that it is not
  // mistaken for a misspelt name.
  if (source == OptionSource::SettingsFile && !spec->in_file) {
    return dashed + " belongs on the command line, not in the settings file";
  }
  // Builds the message for a refused value; `wanted` completes the sentence "option --NAME takes
  // ...".
  const auto bad = [&](std::string_view wanted) {
    return "option " + dashed + " takes " + std::string(wanted) + ", not '" + std::string(v) + "'";
  };
  if (spec->takes == Takes::Nothing) {
    // From parse_options the value of a flag is "on", so switching one off comes from another
    // caller, such as "mute = off" in the settings file.
    const auto on = parse_switch(v, source);
    if (!on) return bad("on or off");
    if (name == "help") o.help = *on;
    if (name == "version") o.version = *on;
    if (name == "fullscreen") o.window.fullscreen = *on;
    if (name == "mute") o.window.mute = *on;
    if (name == "headless") o.headless = *on;
    if (name == "scanlines") o.window.scanlines = *on;
    if (name == "pause-on-focus-loss") o.window.pause_on_focus_loss = *on;
    if (name == "games") o.list_games = *on;
    if (name == "forget-games") o.forget_games = *on;
    // keep_games is an optional, so an explicit off can be told from an option never given, which
    // leaves the choice to the default.
    if (name == "keep-games") o.keep_games = *on;
    return std::nullopt;
  }
  if (name == "integer-scaling") {
    const auto on = parse_switch(v, source);
    if (!on) return bad("on or off");
    o.window.integer_scaling = *on;
  } else if (name == "aspect") {
    if (v != "4:3" && v != "1:1") return bad("4:3 or 1:1");
    o.window.aspect = v == "4:3" ? host::kFourThree : host::kSquarePixels;
  } else if (name == "key-repeat") {
    if (v != "host" && v != "desktop") return bad("host or desktop");
    o.window.host_key_repeat = v == "host";
  } else if (name == "window") {
    const auto geometry = parse_window_geometry(v);
    if (!geometry) return bad("a size and place WxH+X+Y (or WxH)");
    // Stored only once the whole text has parsed, so a bad value leaves the earlier geometry in
    // place.
    o.window.remembered = *geometry;
  } else if (name == "scale" || name == "volume" || name == "pass-ms") {
    // The three numbers differ only in target and bounds: scale 1 to 10, volume 0 to 100, pass-ms
    // 1 to 1000. Zero is thus a valid volume but not a valid scale. A refused number leaves the
    // target as it was.
    int* target = name == "scale"    ? &o.window.scale
                  : name == "volume" ? &o.window.volume
                                     : &o.pass_ms;
    const int low = name == "volume" ? 0 : 1;
    const int high = name == "scale" ? 10 : name == "volume" ? 100 : 1000;
    if (!parse_int(v, low, high, *target)) {
      return bad("a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    }
  } else if (name == "clock") {
    // Parsed into a local first, so a time that fails halfway cannot leave o.clock partly changed.
    machine::TimeOfDay t;
    if (!host::parse_clock(std::string(v), t.hours, t.minutes, t.seconds, t.hundredths)) {
      return bad("a time HH:MM:SS.hh");
    }
    o.clock = t;
  } else {
    // The names left over all store text. "replay" is the one not spelled out, and takes the final
    // branch. Nothing is opened or looked up here: a wrong path, or an id that names no game,
    // shows only when it is used.
    std::string* target = name == "script"        ? &o.script_path
                          : name == "sound-log"   ? &o.sound_log_path
                          : name == "record"      ? &o.record_path
                          : name == "link"        ? &o.link_path
                          : name == "replay-game" ? &o.replay_game
                                                  : &o.replay_path;
    *target = std::string(v);
  }
  return std::nullopt;
}

// Options are applied as they are met, so a repeated one takes its last value. On an error those
// before it are already set in `o`.
std::optional<std::string> parse_options(int argc, const char* const* argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-h") arg = "--help";
    // rfind with position 0 only tests whether the argument starts with "--". The rest must be the
    // bare name, so "--scale=3" is unknown, as is "--" alone.
    const OptionSpec* spec = arg.rfind("--", 0) == 0 ? find_option(arg.substr(2)) : nullptr;
    if (!spec) return "unknown option '" + std::string(arg) + "'";
    std::string_view value = "on";
    if (spec->takes == Takes::Value) {
      if (i + 1 >= argc) return "option " + std::string(arg) + " needs a value";
      // The next argument is taken as it stands, even when it begins with dashes, and is then
      // skipped as an option.
      value = argv[++i];
    }
    if (auto error = set_option(spec->name, value, OptionSource::CommandLine, o)) return error;
  }
  // These rules look at several options together, so they wait until all are read and the order on
  // the command line does not matter. Asking for help or the version skips them, so "--headless
  // --help" is accepted without a script.
  if (!o.help && !o.version) {
    if (!o.replay_game.empty() && !o.replay_path.empty()) {
      return "--replay-game cannot go with --replay: it names the recording to play";
    }
    // A headless run has no live keys and needs one source of them: a script, a recording or a
    // kept game.
    if (o.headless && o.script_path.empty() && o.replay_path.empty() && o.replay_game.empty()) {
      return "--headless needs --script FILE (or --replay FILE, or --replay-game ID)";
    }
    if (!o.headless && (!o.script_path.empty() || !o.sound_log_path.empty())) {
      return "--script and --sound-log need --headless";
    }
  }
  return std::nullopt;
}

}  // namespace sg::app
