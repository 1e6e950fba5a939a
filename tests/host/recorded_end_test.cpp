// Recordings that replay to the same end: a run ended from outside long after its last key read
// (the intro's tune, a battle) stops in the replay at the same wait; a replay goes on however
// long the recorded run went between two keys; a recording that could not be written whole says
// so at once and ends on a whole line; one cut short plays up to its last whole line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/play.hpp"
#include "game/state.hpp"
#include "host/headless/headless_host.hpp"
#include "host/picture/output.hpp"
#include "host/recording/record.hpp"
#include "host/recording/script.hpp"
#include "host/support/stepped_host.hpp"
#include "machine/machine.hpp"
#include "machine/render.hpp"
#include "machine/scan_codes.hpp"
#include "support/files.hpp"

namespace sg::host {
namespace {

namespace fs = std::filesystem;
using sg::testing::read_file;

fs::path test_dir() {
  return sg::testing::test_dir("recorded_end");
}

// How a run ended: its status, the picture and the game's state at that moment.
struct End {
  int status = -1;
  machine::Frame frame;
  std::string text;
  std::string state;
};

End end_of(int status, const machine::Machine& machine, const game::GameState& state) {
  End end;
  end.status = status;
  machine::render_frame(machine.video, true, false, end.frame);
  end.text = text_grid_utf8(machine.video);
  end.state = game::state_json(state);
  return end;
}

// Plays a recording headless, as `--headless --replay` does.
End replay_headless(const std::string& recording) {
  std::string error;
  auto script = parse_script(recording, error);
  EXPECT_TRUE(script) << error;
  if (!script) return {};
  machine::Machine machine;
  game::GameState state;
  HeadlessOptions options;
  options.replay = true;
  HeadlessHost host(machine, std::move(*script), options);
  const int status = app::play(machine, host, state, nullptr);
  return end_of(status, machine, state);
}

// Handicap 0, warhead 9, any key: a battle that is lost with no key pressed, its defeat screen.
const std::vector<machine::Key> kToTheBattle = {
    {'0', machine::code(machine::Scan::DigitRow, 9)},
    machine::kEnterKey,
    {'9', machine::code(machine::Scan::DigitRow, 8)},
    machine::kSpaceKey,
};

// A window's run (the shared real-time host, on a clock the test drives) recorded, and ended from
// outside where the test says, at a moment the program may be far from any key read: in a tune,
// in a pause, in a battle between two passes. Its recording, replayed headless, ends on the same
// picture and state.
TEST(ARunEndedFromOutside, ReplaysHeadlessToTheSameEnd) {
  struct Case {
    const char* name;
    const char* shown;  // the screen's text once it holds this...
    int services;       // ...and this many more calls into the host (1 or more), the run ends
  };
  const Case cases[] = {
      {"the intro's first words, before any key read", "KORBA", 1},
      {"the intro, its tune playing", "KORBA", 40},
      {"the intro's pause, long after", "ENJOY!", 3},
      {"the controls, drawn before their prompt reads", "PRESS ANY KEY", 1},
      {"a battle under way", "NUV", 57},
      {"the battle's last moments", "NUV", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = test_dir() / "window.rec";
    std::string error;
    auto recorder = Recorder::open(path.string(), error);
    ASSERT_TRUE(recorder) << error;
    machine::Machine machine;
    game::GameState state;
    testing::SteppedHost window(machine, recorder.get());
    window.type_at_prompts(kToTheBattle);
    const std::string shown = c.shown;
    window.end_after(
        [&machine, shown] {
          return text_grid_utf8(machine.video).find(shown) != std::string::npos;
        },
        c.services);
    const End live = end_of(app::play(machine, window, state, recorder.get()), machine, state);
    recorder.reset();
    ASSERT_EQ(live.status, 128 + SIGTERM) << "the run ended before the test ended it\n"
                                          << live.text;
    const std::string recording = read_file(path);
    ASSERT_NE(recording.find("quit\n"), std::string::npos) << recording;

    const End replayed = replay_headless(recording);
    EXPECT_EQ(replayed.status, 0);
    EXPECT_EQ(replayed.text, live.text) << "the recording:\n" << recording;
    EXPECT_EQ(replayed.state, live.state);
    int differing = 0;
    ASSERT_EQ(replayed.frame.xrgb.size(), live.frame.xrgb.size());
    for (size_t i = 0; i < live.frame.xrgb.size(); ++i) {
      differing += replayed.frame.xrgb[i] != live.frame.xrgb[i];
    }
    EXPECT_EQ(differing, 0) << "pixels unlike the window's at its end";
  }
}

}  // namespace
}  // namespace sg::host
