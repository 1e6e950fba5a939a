// The program in the browser: the game on the web host, and the calls the page makes into it.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/play.hpp"
#include "game/state.hpp"
#include "host/keys/dom_keys.hpp"
#include "host/picture/output.hpp"
#include "host/recording/read_recording.hpp"
#include "host/recording/record.hpp"
#include "host/recording/record_link.hpp"
#include "host/recording/script.hpp"
#include "host/web/page.hpp"
#include "host/web/web_host.hpp"
#include "machine/machine.hpp"

namespace {

// The page calls in only while the program runs or after it has ended; these live for good.
sg::machine::Machine* g_machine = nullptr;
sg::host::WebHost* g_host = nullptr;
bool g_ended = false;
// The run is recorded as it goes, in memory, for the page to offer and to keep with each game.
sg::host::Recorder* g_recorder = nullptr;

// A recording's events, or nullopt with the reason (its line number first) in `error`: the one
// reader of recordings, as the native program's. The page reads links itself (the module has no
// zlib) and hands over the recording a link carries.
std::optional<std::vector<sg::host::ReplayEvent>> read_recording(const std::string& source,
                                                                 std::string& error) {
  return sg::host::read_recording(source, error);
}

// The recording the page asked to replay, if any and if it reads as one; if not, the page says
// why and the program starts without it.
std::optional<std::vector<sg::host::ReplayEvent>> replay_from_page() {
  char* text = sg::host::page::take_replay();
  if (!text) return std::nullopt;
  std::string source(text);
  std::free(text);
  std::string error;
  auto events = read_recording(source, error);
  if (!events) {
    std::fprintf(stderr, "skyward-guard: the recording cannot be replayed: %s\n", error.c_str());
    sg::host::page::replay_failed(error);
  }
  return events;
}

}  // namespace

int main() {
  static sg::machine::Machine machine;
  g_machine = &machine;
  // Lives on after main returns: the page may still ask for the recording.
  static const std::unique_ptr<sg::host::Recorder> recorder = sg::host::Recorder::in_memory();
  g_recorder = recorder.get();
  sg::host::WebOptions options;
  options.recorder = recorder.get();
  options.replay = replay_from_page();
  // Each game that ends goes to the page to keep, with the run's recording so far.
  options.game_ended = [](const sg::machine::GameEnd& end) {
    sg::host::page::game_ended(end.won, end.score, end.handicap, end.warhead_size,
                               g_recorder->text());
  };
  static std::optional<sg::host::WebHost> host;
  host.emplace(machine, std::move(options));
  g_host = &*host;
  static sg::game::GameState state;
  const int status = sg::app::play(machine, *host, state, recorder.get());
  g_ended = true;
  // Whatever the game left on the screen stays on the canvas.
  host->show_last_picture();
  sg::host::page::ended(status);
  return status;
}

// ---- The page's calls ------------------------------------------------------------------------

extern "C" {

// A keydown: 0 when the page should let the browser have it, 1 when it typed a key (or a key
// the program takes, which types nothing on the PC), 2 + the window key for the page's own keys.
EMSCRIPTEN_KEEPALIVE int sg_web_key_down(const char* code, const char* key, int modifiers) {
  if (!g_host || g_ended) return 0;
  sg::host::WindowKey window = sg::host::WindowKey::None;
  const auto typed = sg::host::pc_key_for_dom(code, key, static_cast<uint16_t>(modifiers), window);
  if (window != sg::host::WindowKey::None) return 2 + static_cast<int>(window);
  if (!typed) return 0;
  g_host->key_typed(*typed);
  return 1;
}

// A key by the headless script's name (up, esc, enter, y, ...); 0 for an unknown name.
EMSCRIPTEN_KEEPALIVE int sg_web_key_name(const char* name) {
  if (!g_host || g_ended) return 0;
  const auto key = sg::host::key_by_name(name);
  if (!key) return 0;
  g_host->key_typed(*key);
  return 1;
}

// A gamepad's button (the standard layout's PadButton order) or left stick axis (-32768..32767).
EMSCRIPTEN_KEEPALIVE void sg_web_pad_button(int button, int down) {
  if (g_host && !g_ended) g_host->pad_button(static_cast<sg::host::PadButton>(button), down != 0);
}
EMSCRIPTEN_KEEPALIVE void sg_web_pad_axis(int axis, int value) {
  if (g_host && !g_ended) g_host->pad_axis(static_cast<sg::host::PadAxis>(axis), value);
}

// The page's pause button, and its tab hidden and shown again: the host owns the pause, so a
// pause is undone only by what caused it.
EMSCRIPTEN_KEEPALIVE void sg_web_toggle_pause() {
  if (g_host) g_host->toggle_pause();
}
EMSCRIPTEN_KEEPALIVE void sg_web_page_hidden(int hidden) {
  if (!g_host) return;
  if (hidden != 0) {
    g_host->looked_away();
  } else {
    g_host->came_back();
  }
}

// What the program waits for at a prompt (the page offers the keys for it, and takes a tap on
// the picture for "any key"): 0 nothing (it plays), 1 any key, 2 a number, 3 a digit, 4 Y or N.
EMSCRIPTEN_KEEPALIVE int sg_web_key_wait() {
  return g_host && !g_ended ? static_cast<int>(g_host->key_wait()) : 0;
}
// Whether the program is paused, and by whom: 0 not paused, 1 by the player (who alone ends it),
// 2 while the player looks away (a hidden tab, or the page's menu or a panel over the game).
EMSCRIPTEN_KEEPALIVE int sg_web_paused() {
  if (!g_host) return 0;
  switch (g_host->pause_cause()) {
    case sg::host::PauseOwner::Cause::Player:
      return 1;
    case sg::host::PauseOwner::Cause::Away:
      return 2;
    case sg::host::PauseOwner::Cause::None:
      break;
  }
  return 0;
}

// The text grid as UTF-8, 25 rows each ended by a newline.
EMSCRIPTEN_KEEPALIVE const char* sg_web_screen_text() {
  static std::string text;
  text = g_machine ? sg::host::text_grid_utf8(g_machine->video) : std::string();
  return text.c_str();
}

// The 320 x 200 graphics pixels, values 0..3.
EMSCRIPTEN_KEEPALIVE const uint8_t* sg_web_pixels() {
  return g_machine ? g_machine->video.pixels.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE double sg_web_samples_rendered() {
  return g_host ? static_cast<double>(g_host->samples_rendered()) : 0.0;
}

// The tones started so far as (ms, hz, units) triples; *count is the number of triples.
EMSCRIPTEN_KEEPALIVE const double* sg_web_tone_log(int* count) {
  static std::vector<double> flat;
  flat.clear();
  if (g_host) {
    for (const sg::host::LoggedTone& tone : g_host->tone_log()) {
      flat.insert(flat.end(), {tone.ms, tone.hz, tone.units});
    }
  }
  *count = static_cast<int>(flat.size() / 3);
  return flat.data();
}

// The run recorded so far, in the format the native program's --replay reads.
EMSCRIPTEN_KEEPALIVE const char* sg_web_recording() {
  return g_recorder ? g_recorder->text().c_str() : "";
}

// Why `text` cannot be replayed ("line N: ..."), or "" when it can.
EMSCRIPTEN_KEEPALIVE const char* sg_web_check_recording(const char* text) {
  static std::string error;
  error.clear();
  if (read_recording(text, error)) error.clear();
  return error.c_str();
}

// 1 while a recording plays; sg_web_end_replay hands the game to the live keys at once.
EMSCRIPTEN_KEEPALIVE int sg_web_replaying() {
  return g_host && !g_ended && g_host->replaying() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void sg_web_end_replay() {
  if (g_host) g_host->end_replay();
}

}  // extern "C"
