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
  --scale N            window size as a multiple of the 320x240 picture (1-10; default: fit)
  --fullscreen         start in fullscreen (Alt+Enter or F11 toggles)
  --mute               no sound
  --volume N           sound volume 0-100 (default 50)
  --pass-ms N          length of a battle pass in milliseconds (1-1000, default 40)

Headless options (no window, no audio; a virtual clock driven by a script):
  --headless           run without a window
  --script FILE        the script to run (required with --headless)
  --clock HH:MM:SS.hh  time of day at start (default 12:00:00.00)
  --sound-log FILE     write one line per tone: start ms, frequency Hz, length in units

Other:
  --help               this text
  --version            the version

Keys: arrows move the sight, Esc launches; digits and Enter at the prompts; Y/N at the end.
Window keys: Alt+Enter or F11 fullscreen; closing the window ends the game.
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
    } else if (arg == "--script" || arg == "--sound-log") {
      const auto v = value(arg);
      if (!v) return missing(arg);
      (arg == "--script" ? o.script_path : o.sound_log_path) = std::string(*v);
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
    if (o.headless && o.script_path.empty()) return "--headless needs --script FILE";
    if (!o.headless && (!o.script_path.empty() || !o.sound_log_path.empty())) {
      return "--script and --sound-log need --headless";
    }
  }
  return std::nullopt;
}

}  // namespace sg::app
