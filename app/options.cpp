// The command line.
#include "app/options.hpp"

#include <charconv>
#include <string_view>

#include "host/script.hpp"

namespace sg::app {
namespace {

bool parse_int(std::string_view text, int low, int high, int& out) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return false;
  }
  out = value;
  return true;
}

}  // namespace

std::string usage_text() {
  return R"(Usage: skyward-guard [OPTIONS]

Defend six cities from twelve incoming missiles. Steer the sight with the arrow keys and launch
an interceptor with Esc.

Window options:
  --scale N            window size as a multiple of the picture, 320x240 (320x200 with
                       --aspect 1:1), from 1 to 10 (default: what fits the desktop)
  --fullscreen         start in fullscreen (Alt+Enter or F11 toggles)
  --integer-scaling on|off
                       on: every pixel the same whole number of screen pixels, the shape the
                       nearest that allows, black bars around; off (default): the exact shape,
                       enlarged sharply and smoothed only along pixel edges
  --aspect 4:3|1:1     shape of the picture: 4:3 as on a monitor of the time (default), or
                       square pixels (16:10)
  --scanlines          darken every other row of the window slightly, like a monitor's lines
  --pause-on-focus-loss  pause while the window is not in front
  --mute               no sound (the audio device is not opened)
  --volume N           sound volume 0-100 (default 50)
  --pass-ms N          length of a battle pass in milliseconds (1-1000, default 40)

Recording:
  --record FILE        write the game as it is played, to replay it exactly
  --replay FILE        play a recorded game (in the window: live keys are ignored until the
                       recording ends; with --headless: no window, to its end)

Headless options (no window, no audio; a virtual clock driven by a script):
  --headless           run without a window
  --script FILE        the script to run (--headless needs it, or --replay)
  --clock HH:MM:SS.hh  time of day at start (default 12:00:00.00)
  --sound-log FILE     write one line per tone: start ms, frequency Hz, length in units
  (--record also works with --headless --script: the script's game as a recording)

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

std::optional<std::string> parse_options(int argc, const char* const* argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string_view name) -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      (void)name;
      return std::string_view(argv[++i]);
    };
    auto missing = [&](std::string_view name) {
      return std::string("option ") + std::string(name) + " needs a value";
    };
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--fullscreen") {
      o.fullscreen = true;
    } else if (arg == "--mute") {
      o.mute = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--scanlines") {
      o.scanlines = true;
    } else if (arg == "--pause-on-focus-loss") {
      o.pause_on_focus_loss = true;
    } else if (arg == "--integer-scaling") {
      const auto v = value(arg);
      if (!v) return missing(arg);
      if (*v != "on" && *v != "off") {
        return "option --integer-scaling takes on or off, not '" + std::string(*v) + "'";
      }
      o.integer_scaling = *v == "on";
    } else if (arg == "--aspect") {
      const auto v = value(arg);
      if (!v) return missing(arg);
      if (*v != "4:3" && *v != "1:1") {
        return "option --aspect takes 4:3 or 1:1, not '" + std::string(*v) + "'";
      }
      o.aspect = *v == "4:3" ? AspectOption::FourThree : AspectOption::Square;
    } else if (arg == "--scale" || arg == "--volume" || arg == "--pass-ms") {
      const auto v = value(arg);
      if (!v) return missing(arg);
      int* target = arg == "--scale" ? &o.scale : arg == "--volume" ? &o.volume : &o.pass_ms;
      const int low = arg == "--volume" ? 0 : 1;
      const int high = arg == "--scale" ? 10 : arg == "--volume" ? 100 : 1000;
      if (!parse_int(*v, low, high, *target)) {
        return std::string("option ") + std::string(arg) + " takes a whole number from " +
               std::to_string(low) + " to " + std::to_string(high) + ", not '" + std::string(*v) +
               "'";
      }
    } else if (arg == "--script" || arg == "--sound-log" || arg == "--record" ||
               arg == "--replay") {
      const auto v = value(arg);
      if (!v) return missing(arg);
      std::string* target = arg == "--script"      ? &o.script_path
                            : arg == "--sound-log" ? &o.sound_log_path
                            : arg == "--record"    ? &o.record_path
                                                   : &o.replay_path;
      *target = std::string(*v);
    } else if (arg == "--clock") {
      const auto v = value(arg);
      if (!v) return missing(arg);
      machine::TimeOfDay t;
      if (!host::parse_clock(std::string(*v), t.hours, t.minutes, t.seconds, t.hundredths)) {
        return "option --clock takes a time HH:MM:SS.hh, not '" + std::string(*v) + "'";
      }
      o.clock = t;
    } else {
      return "unknown option '" + std::string(arg) + "'";
    }
  }
  if (!o.help && !o.version) {
    if (!o.script_path.empty() && !o.replay_path.empty()) {
      return "--script and --replay cannot go together: a recording is a script";
    }
    if (o.headless && o.script_path.empty() && o.replay_path.empty()) {
      return "--headless needs --script FILE (or --replay FILE)";
    }
    if (!o.headless && (!o.script_path.empty() || !o.sound_log_path.empty())) {
      return "--script and --sound-log need --headless";
    }
  }
  return std::nullopt;
}

}  // namespace sg::app
