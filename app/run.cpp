// The program as a whole: command line, host, and the game's run.
#include "app/run.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/games.hpp"
#include "app/options.hpp"
#include "app/play.hpp"
#include "app/settings.hpp"
#include "game/state.hpp"
#include "host/headless/headless_host.hpp"
#include "host/recording/read_file.hpp"
#include "host/recording/read_recording.hpp"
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

// Reads the user's script; nullopt after saying why.
std::optional<host::Script> read_script(const std::string& path) {
  int reason = 0;
  const std::optional<std::string> source =
      host::read_whole_file(path, host::kMaxScriptBytes, reason);
  if (!source) {
    std::fprintf(stderr, "skyward-guard: %s\n",
                 host::read_failure("script", path, host::kMaxScriptBytes, reason).c_str());
    return std::nullopt;
  }
  std::string error;
  auto script = host::parse_script(*source, error);
  if (!script) {
    std::fprintf(stderr, "skyward-guard: %s: %s\n", host::printable(path).c_str(), error.c_str());
  }
  return script;
}

// Reads a recording, or a link to one, with the one reader of recordings; nullopt after saying
// why. `text` is given the file's text, for --link.
std::optional<std::vector<host::ReplayEvent>> read_recording_file(const std::string& path,
                                                                  std::string* text = nullptr) {
  int reason = 0;
  std::optional<std::string> source = host::read_whole_file(path, host::kMaxRecordingBytes, reason);
  if (!source) {
    std::fprintf(stderr, "skyward-guard: %s\n",
                 host::read_failure("recording", path, host::kMaxRecordingBytes, reason).c_str());
    return std::nullopt;
  }
  // Every line the recorder writes ends with its line end: a last line without one was cut
  // short (a full disk, a copy broken off), and the recording plays up to the line before.
  if (!host::is_record_link(*source)) {
    int cut_line = 0;
    const std::string_view whole = host::whole_lines(*source, cut_line);
    if (cut_line != 0) {
      std::fprintf(stderr,
                   "skyward-guard: %s: the recording is cut short inside line %d; it plays up "
                   "to the line before\n",
                   host::printable(path).c_str(), cut_line);
      source->resize(whole.size());
    }
  }
  std::string error;
  auto events = host::read_recording(*source, error);
  if (!events) {
    std::fprintf(stderr, "skyward-guard: %s: %s\n", host::printable(path).c_str(), error.c_str());
  } else if (text) {
    *text = std::move(*source);
  }
  return events;
}

// Says that standard output could not take what was written to it (a closed pipe, a full disk,
// /dev/full); false then.
bool flushed_stdout() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "skyward-guard: cannot write to standard output: %s\n",
               std::strerror(errno));
  return false;
}

// Prints the link to the game recorded in `path` (a recording, or a link already), once it
// reads as a recording, and only a link that reads back.
int print_link(const std::string& path) {
  std::string text;
  if (!read_recording_file(path, &text)) return 2;
  std::string error;
  const std::string recording = *host::recording_text(text, error);
  const std::string link = host::record_link_fragment(recording);
  if (link.size() > host::kMaxRecordingBytes) {
    std::fprintf(stderr,
                 "skyward-guard: %s: its link would hold %s, and a link may hold no more than %s\n",
                 host::printable(path).c_str(), host::size_text(link.size()).c_str(),
                 host::size_text(host::kMaxRecordingBytes).c_str());
    return 2;
  }
  std::printf("%s\n", link.c_str());
  return flushed_stdout() ? 0 : 1;
}

// A run whose recording could not be written whole (said as it failed) does not end as if all
// went well: status 2, as for a recording that takes no write at the start.
int recorded_status(int status, const host::Recorder* recorder) {
  return status == 0 && recorder && recorder->failed() ? 2 : status;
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

std::string data_games_folder() {
  return games_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

// --games: the kept games best first; a damaged one is said and skipped.
int print_games(const std::string& folder) {
  const GameList list = list_games(folder);
  for (const std::string& problem : list.problems) {
    std::fprintf(stderr, "skyward-guard: %s\n", problem.c_str());
  }
  if (list.games.empty()) {
    std::printf("No games kept yet in %s\n", host::printable(folder).c_str());
  } else {
    std::printf("Your games, best first (%s):\n%s", host::printable(folder).c_str(),
                games_table(list.games).c_str());
  }
  return 0;
}

int forget(const std::string& folder) {
  std::string error;
  const int removed = forget_games(folder, error);
  if (removed < 0) {
    std::fprintf(stderr, "skyward-guard: %s\n", error.c_str());
    return 1;
  }
  std::printf("Forgot %d game%s.\n", removed, removed == 1 ? "" : "s");
  return 0;
}

// What a host calls as each game ends: the game, with the run's recording so far, in its file.
std::function<void(const machine::GameEnd&)> game_keeper(const std::string& folder,
                                                         const host::Recorder& recorder) {
  return [folder, &recorder](const machine::GameEnd& end) {
    KeptGame game = game_from_end(end, recorder.text(), std::time(nullptr));
    std::string error;
    if (!keep_game(folder, game, error)) {
      // Said, and the game goes on.
      std::fprintf(stderr, "skyward-guard: the game was not kept: %s\n", error.c_str());
    }
  };
}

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
    return flushed_stdout() ? 0 : 1;
  }
  if (options.version) {
    std::puts(kVersion);
    return flushed_stdout() ? 0 : 1;
  }

  if (!options.link_path.empty()) return print_link(options.link_path);
  const std::string games = data_games_folder();
  if (options.list_games || options.forget_games || !options.replay_game.empty()) {
    if (games.empty()) {
      std::fprintf(stderr, "skyward-guard: no folder for the games: set HOME or XDG_DATA_HOME\n");
      return 2;
    }
    if (options.list_games) return print_games(games);
    if (options.forget_games) return forget(games);
    std::string error;
    const auto path = kept_game_path(games, options.replay_game, error);
    if (!path) {
      std::fprintf(stderr, "skyward-guard: %s\n", error.c_str());
      return 2;
    }
    options.replay_path = *path;
  }
  install_signal_handlers();
  machine::Machine machine;
  const int64_t pass_period_us = int64_t{options.pass_ms} * 1000;
  const bool replay = !options.replay_path.empty();
  // A recording is data only; what writes files or steers a headless run comes from the user's
  // own script, which a headless replay runs where the recording stops.
  std::optional<std::vector<host::ReplayEvent>> recording;
  if (replay) {
    recording = read_recording_file(options.replay_path);
    if (!recording) return 2;
  }
  host::Script script;
  if (!options.script_path.empty()) {
    auto read = read_script(options.script_path);
    if (!read) return 2;
    script = std::move(*read);
  }
  // The files this run writes: never one it reads, nor each other. Checked before any is opened,
  // which truncates it.
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--record", &options.record_path}, {"--sound-log", &options.sound_log_path}};
  for (const auto& [option, output] : outputs) {
    if (output->empty()) continue;
    for (const std::string* input :
         {&options.replay_path, &options.script_path, &options.record_path}) {
      if (input == output || input->empty()) continue;
      if (host::same_file(*input, *output) || *input == *output) {
        std::fprintf(stderr, "skyward-guard: %s %s would write over %s\n", option,
                     host::printable(*output).c_str(),
                     input == &options.record_path ? "the recording" : "the file it plays");
        return 2;
      }
    }
  }
  std::unique_ptr<host::Recorder> recorder;
  if (!options.record_path.empty()) {
    std::string error;
    recorder = host::Recorder::open(options.record_path, error);
    if (!recorder) {
      std::fprintf(stderr, "skyward-guard: %s\n", error.c_str());
      return 2;
    }
  }

  // Each game that ends is kept, with the run's recording to its end screen: the file's
  // recorder when there is one, else one in memory.
  const bool keep = !games.empty() && options.keep_games.value_or(!options.headless);
  std::function<void(const machine::GameEnd&)> keeper;
  if (keep) {
    if (!recorder) recorder = host::Recorder::in_memory();
    keeper = game_keeper(games, *recorder);
  }

  if (options.headless) {
    host::HeadlessOptions headless_options;
    headless_options.game_ended = keeper;
    headless_options.clock = options.clock;
    headless_options.sound_log_path = options.sound_log_path;
    headless_options.pass_period_us = pass_period_us;
    headless_options.replay = replay;
    if (recording) headless_options.recording = std::move(*recording);
    headless_options.recorder = recorder.get();
    game::GameState state;
    headless_options.state_json = [&state] { return game::state_json(state); };
    host::HeadlessHost host(machine, std::move(script), std::move(headless_options));
    return recorded_status(play(machine, host, state, recorder.get()), recorder.get());
  }

#ifdef SG_HAVE_SDL
  host::SdlOptions sdl_options;
  sdl_options.window = options.window;
  sdl_options.pass_period_us = pass_period_us;
  host::WindowLeft left;
  if (!settings_file.empty()) sdl_options.left = &left;
  sdl_options.recorder = recorder.get();
  sdl_options.game_ended = keeper;
  std::string error;
  sdl_options.replay = std::move(recording);
  // The display gone from under the window (the X server ended, the window destroyed): the run
  // ends as on a hang-up, with what such an end keeps, for the library beneath is ending the
  // program there and then. Once the run is over (the window closing), it ends as it would have.
  std::optional<int> played;
  sdl_options.display_lost = [&] {
    if (!played) {
      std::fprintf(stderr, "skyward-guard: the display has gone; the run ends as on a hang-up\n");
      if (recorder) recorder->quit();
    }
    if (!settings_file.empty()) remember_window(settings_file, settings, options, left);
    std::fflush(nullptr);
    std::_Exit(played ? *played : 128 + SIGHUP);
  };
  auto host = host::open_sdl_host(machine, sdl_options, error);
  if (!host) {
    std::fprintf(stderr, "skyward-guard: cannot open a window (%s); try --headless --script FILE\n",
                 error.c_str());
    return 1;
  }
  game::GameState state;
  const int status = recorded_status(play(machine, *host, state, recorder.get()), recorder.get());
  played = status;
  host.reset();  // the window closes and says how it was left
  if (!settings_file.empty()) remember_window(settings_file, settings, options, left);
  return status;
#else
  std::fprintf(stderr, "skyward-guard: built without a window; try --headless --script FILE\n");
  return 1;
#endif
}

}  // namespace sg::app
