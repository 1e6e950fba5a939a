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

// The program run through the shell in `dir`: its status, and what it said on stderr in `said`.
int run(const fs::path& dir, const std::string& command, std::string& said) {
  const std::string line = "cd '" + dir.string() + "' && " + command + " 2>stderr.txt";
  const int status = std::system(line.c_str());
  said = read_file(dir / "stderr.txt");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string program() {
  return std::string("'") + SG_BINARY + "'";
}

// At handicap 100 a battle lasts some eleven minutes with no key pressed: the recording holds one
// count of key reads that the replay takes that long to make, and replays to its end all the same.
TEST(ALongGame, ReplaysToItsEndHowEverLongBetweenTwoKeys) {
  const fs::path dir = test_dir();
  std::ofstream(dir / "slow.script")
      << "until 5=JUNIOR 10000\ntype 100\nkey enter\nuntil WHAT SIZE 5000\nkey 9\n"
         "until PRESS ANY KEY 5000\nkey space\nuntil DEMOTED 100000000\nkey n\nend\n";
  std::string said;
  ASSERT_EQ(run(dir, program() + " --headless --script slow.script --record slow.rec", said), 0)
      << said;
  EXPECT_EQ(run(dir, program() + " --headless --replay slow.rec", said), 0) << said;
  EXPECT_EQ(said, "") << read_file(dir / "slow.rec");
}

// The file stops taking writes part-way (a full disk; here a file size limit): the program says
// so at once, ends with status 2, and the recording ends on its last whole line, replaying as
// far as it goes.
TEST(ARecordingThatCannotBeWrittenWhole, IsSaidAtOnceAndEndsOnAWholeLine) {
  const fs::path dir = test_dir();
  std::string script = "until 5=JUNIOR 10000\n";
  for (int i = 0; i < 80; ++i) script += "type 1\nwait 5\nkey backspace\nwait 5\n";
  script += "quit\n";
  std::ofstream(dir / "many.script") << script;
  std::string said;
  // bash's ulimit -f counts kilobytes; the signal a write past the limit sends is ignored, so
  // that the write fails as on a full disk.
  const int status = run(dir,
                         "bash -c \"trap '' XFSZ; ulimit -f 1; exec " + program() +
                             " --headless --script many.script --record many.rec\"",
                         said);
  EXPECT_EQ(status, 2) << said;
  const std::string message =
      "skyward-guard: cannot write the recording 'many.rec': " + std::string(std::strerror(EFBIG)) +
      "; it ends at the last line written, and the game goes on "
      "unrecorded\n";
  EXPECT_EQ(said, message);
  const std::string recording = read_file(dir / "many.rec");
  ASSERT_GT(recording.size(), 100U);
  EXPECT_LE(recording.size(), 1024U);
  EXPECT_EQ(recording.back(), '\n') << "the recording ends inside a line";
  EXPECT_EQ(run(dir, program() + " --headless --replay many.rec", said), 0) << said;
  EXPECT_EQ(said.find("cut short"), std::string::npos) << said;
}

// A recording cut short (a copy broken off, a disk that filled before this program said so):
// its last line, without its end, may say something else than it meant, so it is left out, and
// the program says where the recording was cut.
TEST(ARecordingCutShort, PlaysUpToItsLastWholeLineAndSaysWhereItWasCut) {
  struct Case {
    const char* name;
    const char* recording;
    const char* said;
  };
  const Case cases[] = {
      {"a count cut (\"reads 3\" of \"reads 31\" would go backwards)", "reads 5\nkey 0\nreads 3",
       "skyward-guard: cut.rec: the recording is cut short inside line 3; it plays up to the line "
       "before\n"},
      {"a key's name cut", "reads 1\nkey 0\nkey ent",
       "skyward-guard: cut.rec: the recording is cut short inside line 3; it plays up to the line "
       "before\n"},
      {"a first line cut", "rea",
       "skyward-guard: cut.rec: the recording is cut short inside line 1; it plays up to the line "
       "before\n"},
      {"whole", "reads 1\nkey 0\n", ""},
  };
  for (const Case& c : cases) {
    const fs::path dir = test_dir();
    std::ofstream(dir / "cut.rec") << c.recording;
    std::string said;
    const int status = run(dir, program() + " --headless --replay cut.rec", said);
    EXPECT_EQ(status, 0) << c.name << "\n" << said;
    // What the recording ends with (the game waiting for a key) is said after.
    EXPECT_EQ(said.substr(0, std::string(c.said).size()), c.said) << c.name;
    EXPECT_EQ(said.find("line", std::string(c.said).size()), std::string::npos) << c.name << "\n"
                                                                                << said;
  }
}

}  // namespace
}  // namespace sg::host
