// The program as a whole: command line, host, and the game's run.
#include "app/run.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/play.hpp"
#include "app/settings.hpp"
#include "game/state.hpp"
#include "host/headless/headless_host.hpp"
#include "host/recording/read_file.hpp"
#include "host/recording/record.hpp"
#include "host/recording/record_link.hpp"
#include "host/recording/script.hpp"
#include "machine/machine.hpp"
#include "machine/stop.hpp"
#ifdef SG_HAVE_SDL
#include "host/sdl/sdl_host.hpp"
#endif

namespace sg::app {
namespace {

constexpr const char* kVersion = "skyward-guard 0.1.0";

extern "C" void on_stop_signal(int signal_number) {
  machine::request_stop(signal_number);
}

// Ctrl+C in the terminal, SIGTERM and SIGHUP end the run through the host's next wait, so that the
// sound stops and the terminal is left as it was found.
void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);  // the terminal closed
}

// Reads a script or a recording (what names which); nullopt after saying why.
std::optional<host::Script> read_script(const std::string& path, const char* what) {
  int reason = 0;
  std::optional<std::string> source = host::read_whole_file(path, reason);
  if (!source) {
    std::fprintf(stderr, "skyward-guard: cannot read %s %s: %s\n", what, path.c_str(),
                 std::strerror(reason));
    return std::nullopt;
  }
  std::string error;
  // A recording may come as the page's link to it: the same game. Lines after the link's go on
  // after the recording (a headless replay's `end`, `state`, ...).
  if (std::string_view(what) == "recording" && host::is_record_link(*source)) {
    auto recording = host::recording_from_link(*source, error);
    if (!recording) {
      std::fprintf(stderr, "skyward-guard: %s: %s\n", path.c_str(), error.c_str());
      return std::nullopt;
    }
    const size_t line_end = source->find('\n', source->find(host::kRecordLinkMarker));
    *source = *recording + (line_end == std::string::npos ? "" : source->substr(line_end + 1));
  }
  auto script = host::parse_script(*source, error);
  if (!script) {
    std::fprintf(stderr, "skyward-guard: %s: %s\n", path.c_str(), error.c_str());
  }
  return script;
}

// Prints the link to the game recorded in `path` (a recording, or a link already), once it
// reads as a recording.
int print_link(const std::string& path) {
  int reason = 0;
  std::optional<std::string> text = host::read_whole_file(path, reason);
  if (!text) {
    std::fprintf(stderr, "skyward-guard: cannot read recording %s: %s\n", path.c_str(),
                 std::strerror(reason));
    return 2;
  }
  std::string error;
  const std::optional<std::string> recording = host::recording_text(*text, error);
  std::optional<host::Script> script;
  if (recording) script = host::parse_script(*recording, error);
  if (!script || !host::replay_events(*script, error)) {
    std::fprintf(stderr, "skyward-guard: %s: %s\n", path.c_str(), error.c_str());
    return 2;
  }
  std::printf("%s\n", host::record_link_fragment(*recording).c_str());
  return 0;
}

#ifdef SG_HAVE_SDL
// Keeps the window's size, place and fullscreen state in the settings file for the next run,
// where this run changed them, leaving the rest of the file as it is now.
void remember_window(const std::string& path, const SettingsText& read, const Options& opened,
                     const host::WindowLeft& left) {
  std::string error;
  if (!keep_window_state(path, read, opened, left, error)) {
    std::fprintf(stderr, "skyward-guard: cannot keep the window's place: %s\n", error.c_str());
  }
}
#endif

}  // namespace

int run(int argc, const char* const* argv) {
  Options options;
  if (const auto error = parse_options(argc, argv, options)) {
    std::fprintf(stderr, "skyward-guard: %s\nTry 'skyward-guard --help'.\n",
                 host::printable(*error).c_str());
    return 2;
  }
  // The window's runs read the settings file under the command line, which wins; headless runs
  // depend on nothing but their command line and script.
  std::string settings_file;
  SettingsText settings;
  if (!options.help && !options.version && !options.headless) {
    settings_file = settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  }
  if (!settings_file.empty()) {
    settings = read_settings_file(settings_file);
    if (!settings.readable) std::fprintf(stderr, "skyward-guard: %s\n", settings.problem.c_str());
    SettingsProblems problems;
    const auto error = options_with_settings(settings.text, argc, argv, options, problems);
    for (const std::string& message : problem_messages(settings_file, problems)) {
      std::fprintf(stderr, "skyward-guard: %s\n", message.c_str());
    }
    if (error) {
      std::fprintf(stderr, "skyward-guard: %s\nTry 'skyward-guard --help'.\n",
                   host::printable(*error).c_str());
      return 2;
    }
  }
  if (options.help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts(kVersion);
    return 0;
  }

  if (!options.link_path.empty()) return print_link(options.link_path);
  install_signal_handlers();
  machine::Machine machine;
  const int64_t pass_period_us = int64_t{options.pass_ms} * 1000;
  const bool replay = !options.replay_path.empty();
  std::optional<host::Script> script;
  if (options.headless || replay) {
    script = replay ? read_script(options.replay_path, "recording")
                    : read_script(options.script_path, "script");
    if (!script) return 2;
    std::string error;
    if (replay && !host::reads_in_order(*script, error)) {
      std::fprintf(stderr, "skyward-guard: %s: %s\n", host::printable(options.replay_path).c_str(),
                   error.c_str());
      return 2;
    }
  }
  std::unique_ptr<host::Recorder> recorder;
  if (!options.record_path.empty()) {
    std::string error;
    // Checked before the file is opened, which truncates it.
    for (const std::string* input : {&options.replay_path, &options.script_path}) {
      if (!input->empty() && host::same_file(*input, options.record_path)) {
        std::fprintf(stderr, "skyward-guard: --record %s would write over the file it plays\n",
                     host::printable(options.record_path).c_str());
        return 2;
      }
    }
    recorder = host::Recorder::open(options.record_path, error);
    if (!recorder) {
      std::fprintf(stderr, "skyward-guard: %s\n", error.c_str());
      return 2;
    }
  }

  if (options.headless) {
    host::HeadlessOptions headless_options;
    headless_options.clock = options.clock;
    headless_options.sound_log_path = options.sound_log_path;
    headless_options.pass_period_us = pass_period_us;
    headless_options.replay = replay;
    headless_options.recorder = recorder.get();
    game::GameState state;
    headless_options.state_json = [&state] { return game::state_json(state); };
    host::HeadlessHost host(machine, std::move(*script), headless_options);
    return play(machine, host, state, recorder.get());
  }

#ifdef SG_HAVE_SDL
  host::SdlOptions sdl_options;
  sdl_options.scale = options.scale;
  sdl_options.fullscreen = options.fullscreen;
  sdl_options.pass_period_us = pass_period_us;
  sdl_options.mute = options.mute;
  sdl_options.volume = options.volume;
  sdl_options.integer_scaling = options.integer_scaling;
  sdl_options.aspect =
      options.aspect == AspectOption::Square ? host::kSquarePixels : host::kFourThree;
  sdl_options.scanlines = options.scanlines;
  sdl_options.pause_on_focus_loss = options.pause_on_focus_loss;
  sdl_options.host_key_repeat = options.key_repeat == KeyRepeatOption::Host;
  sdl_options.window = options.window;
  host::WindowLeft left;
  if (!settings_file.empty()) sdl_options.left = &left;
  sdl_options.recorder = recorder.get();
  std::string error;
  if (replay) {
    sdl_options.replay = host::replay_events(*script, error);
    if (!sdl_options.replay) {
      std::fprintf(stderr, "skyward-guard: %s: %s\n", options.replay_path.c_str(), error.c_str());
      return 2;
    }
  }
  auto host = host::open_sdl_host(machine, sdl_options, error);
  if (!host) {
    std::fprintf(stderr, "skyward-guard: cannot open a window (%s); try --headless --script FILE\n",
                 error.c_str());
    return 1;
  }
  game::GameState state;
  const int status = play(machine, *host, state, recorder.get());
  host.reset();  // the window closes and says how it was left
  if (!settings_file.empty()) remember_window(settings_file, settings, options, left);
  return status;
#else
  std::fprintf(stderr, "skyward-guard: built without a window; try --headless --script FILE\n");
  return 1;
#endif
}

}  // namespace sg::app
