// Recorded games: what a recording holds, how the headless host plays one back exactly (each
// time of day as recorded, the run going on to the program's own end), and a scripted game
// recorded and replayed by the real program with the same end.
#include "host/recording/record.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/options.hpp"
#include "host/headless/headless_host.hpp"
#include "host/recording/read_recording.hpp"
#include "host/recording/script.hpp"
#include "machine/machine.hpp"
#include "support/files.hpp"

namespace sg::host {
namespace {

namespace fs = std::filesystem;
using machine::Key;

using sg::testing::read_file;

fs::path test_dir() {
  return sg::testing::test_dir("record");
}

Script parse_ok(const std::string& source) {
  std::string error;
  auto script = parse_script(source, error);
  EXPECT_TRUE(script.has_value()) << error;
  return script ? *script : Script{};
}

std::vector<ReplayEvent> events_ok(const std::string& recording) {
  std::string error;
  auto events = read_recording(recording, error);
  EXPECT_TRUE(events.has_value()) << error;
  return events ? *events : std::vector<ReplayEvent>{};
}

// What follows the recording's first line (a comment saying what the file is).
std::string body(const std::string& recording) {
  return recording.substr(recording.find('\n') + 1);
}

// ---- The recording -----------------------------------------------------------------------------

TEST(Recorder, WritesTheReadsOnlyWhenTheyHaveMovedAndFlushesEachLine) {
  const fs::path path = test_dir() / "run.txt";
  std::string error;
  auto recorder = Recorder::open(path.string(), error);
  ASSERT_TRUE(recorder) << error;
  recorder->key({'3', 4});  // typed ahead, before the first read
  recorder->read();
  recorder->read();
  recorder->key({13, 28});
  recorder->key({0, 72});
  recorder->clock({9, 5, 7, 3});
  recorder->read();
  recorder->clock({23, 59, 59, 99});
  EXPECT_EQ(body(read_file(path)),
            "key 3\nreads 2\nkey enter\nkey up\nclock 09:05:07.03\nreads 3\nclock 23:59:59.99\n")
      << "every line is on disk while the run goes on";
  recorder->waited();
  recorder->waited();
  recorder->quit();
  EXPECT_EQ(body(read_file(path)).substr(body(read_file(path)).size() - 13), "waits 2\nquit\n")
      << "a run ended from outside: where it was, as the waits it had finished";
  // And it reads back as a script.
  EXPECT_EQ(parse_ok(read_file(path)).commands.size(), 9U);
}

TEST(Recorder, SaysWhyItCannotOpen) {
  std::string error;
  EXPECT_EQ(Recorder::open("/nonexistent/folder/run.txt", error), nullptr);
  EXPECT_NE(error.find("/nonexistent/folder/run.txt"), std::string::npos) << error;
}

TEST(ReplayEvents, TakeOnlyWhatARecordingHolds) {
  std::string error;
  const auto events = read_recording(
      "# a comment\nkey a\nreads 5\ntype bc\nclock 01:02:03.04\nreads 9\nquit\n", error);
  ASSERT_TRUE(events) << error;
  ASSERT_EQ(events->size(), 5U);
  EXPECT_EQ((*events)[0].reads, 0);
  EXPECT_EQ((*events)[2].key, (Key{'c', 46}));
  EXPECT_EQ((*events)[2].reads, 5);
  EXPECT_EQ((*events)[3].kind, ReplayEvent::Kind::Clock);
  EXPECT_EQ(clock_text(machine::from_hundredths((*events)[3].clock_hundredths)), "01:02:03.04");
  EXPECT_EQ((*events)[4].kind, ReplayEvent::Kind::Quit);
  EXPECT_EQ((*events)[4].reads, 9);

  EXPECT_LE(sizeof(ReplayEvent), 16U) << "a long recording is held compactly";
}

TEST(ReplayCursor, KeysWaitForTheirReadsAndForTheClockBeforeThem) {
  std::string error;
  ReplayCursor cursor(events_ok("reads 2\nkey a\nclock 07:00:00.00\nkey b\nreads 4\nquit\n"));
  std::vector<Key> keys;
  cursor.take_keys(1, keys);
  EXPECT_TRUE(keys.empty());
  cursor.take_keys(2, keys);
  EXPECT_EQ(keys, (std::vector<Key>{Key{'a', 30}})) << "b comes after a reading of the clock";
  cursor.take_keys(9, keys);
  EXPECT_EQ(keys.size(), 1U);
  ASSERT_TRUE(cursor.take_clock());
  EXPECT_FALSE(cursor.take_clock()) << "one recorded time for one reading";
  cursor.take_keys(3, keys);
  EXPECT_EQ(keys.size(), 2U);
  EXPECT_FALSE(cursor.finished(3)) << "the quit is at read 4";
  EXPECT_TRUE(cursor.finished(4));
  EXPECT_TRUE(cursor.at_quit(4));
}

// ---- Played back headless ----------------------------------------------------------------------

HeadlessOptions replay_options(const std::string& recording) {
  HeadlessOptions options;
  options.replay = true;
  options.recording = events_ok(recording);
  return options;
}

TEST(HeadlessReplay, EachClockIsExactlyTheTimeTheNextReadingGets) {
  machine::Machine machine;
  HeadlessHost host(machine, {},
                    replay_options("reads 1\nclock 10:20:30.40\nkey a\nclock 05:06:07.08\n"));
  host.poll_keys();
  // Time passes between the read and the reading of the clock (a tune, a pass).
  host.wait_until(host.now_us() + 1'234'567);
  EXPECT_EQ(clock_text(host.time_of_day()), "10:20:30.40") << "not 10:20:31.63";
  EXPECT_EQ(machine.keys.size(), 1U) << "the key recorded after that reading follows it";
  host.wait_until(host.now_us() + 5'000'000);
  EXPECT_EQ(clock_text(host.time_of_day()), "05:06:07.08");
  EXPECT_EQ(clock_text(host.time_of_day()), "05:06:07.08") << "past the recording, it runs on";
}

TEST(HeadlessReplay, TheRunGoesOnPastTheScriptUntilTheProgramEnds) {
  machine::Machine machine;
  HeadlessHost host(machine, {}, replay_options("key a\n"));
  host.poll_keys();
  EXPECT_NO_THROW(host.wait_until(60'000'000)) << "a battle after the last key plays out";
  machine.keys.pop();
  try {
    host.wait_for_input();
    FAIL() << "a prompt the recording has no key for would wait for ever";
  } catch (const machine::ProgramExit& exit) {
    EXPECT_EQ(exit.exit_status, 0);
  }
}

TEST(HeadlessReplay, AReplayThatPartsFromItsRecordingEndsWithStatus3) {
  machine::Machine machine;
  // The recording reads the clock next; a program waiting for a key has gone another way.
  HeadlessHost host(machine, {}, replay_options("key a\nclock 01:00:00.00\nkey b\n"));
  host.poll_keys();
  machine.keys.pop();
  try {
    host.wait_for_input();
    FAIL();
  } catch (const machine::ProgramExit& exit) {
    EXPECT_EQ(exit.exit_status, 3);
  }
}

TEST(EndCommand, HoldsTheScriptUntilTheProgramHasEnded) {
  const fs::path dir = test_dir();
  machine::Machine machine;
  const std::string text = (dir / "end.txt").string();
  HeadlessHost host(machine, parse_ok("end 5000\ntext " + text + "\n"), {});
  host.wait_until(4'000'000);
  EXPECT_FALSE(fs::exists(text)) << "the program still runs";
  host.program_ended();
  host.finish();
  EXPECT_TRUE(fs::exists(text));

  HeadlessHost late(machine, parse_ok("end 5000\n"), {});
  try {
    late.wait_until(10'000'000);
    FAIL() << "the program did not end within 5 s";
  } catch (const machine::ProgramExit& exit) {
    EXPECT_EQ(exit.exit_status, 3);
    EXPECT_EQ(late.now_us(), 5'000'000);
  }
}

// ---- The command line --------------------------------------------------------------------------

std::optional<std::string> parse(std::vector<const char*> args, app::Options& options) {
  args.insert(args.begin(), "skyward-guard");
  return app::parse_options(static_cast<int>(args.size()), args.data(), options);
}

TEST(CommandLine, TakesTheDisplayAndRecordingOptions) {
  app::Options o;
  ASSERT_FALSE(parse({"--integer-scaling", "on", "--aspect", "1:1", "--scanlines",
                      "--pause-on-focus-loss", "--record", "r.txt"},
                     o));
  EXPECT_TRUE(o.window.integer_scaling);
  EXPECT_EQ(o.window.aspect, host::kSquarePixels);
  EXPECT_TRUE(o.window.scanlines);
  EXPECT_TRUE(o.window.pause_on_focus_loss);
  EXPECT_EQ(o.record_path, "r.txt");
  app::Options defaults;
  EXPECT_FALSE(defaults.window.integer_scaling)
      << "the exact shape, smoothed at the edges, by default";
  EXPECT_EQ(defaults.window.aspect, host::kFourThree);

  struct Bad {
    std::vector<const char*> args;
    const char* says;
  };
  const Bad bad[] = {
      {{"--integer-scaling", "yes"}, "on or off"},
      {{"--aspect", "16:9"}, "4:3 or 1:1"},
      {{"--record"}, "needs a value"},
      {{"--headless"}, "--replay"},
      {{"--replay", "b", "--script", "a"}, "need --headless"},
  };
  for (const Bad& b : bad) {
    app::Options options;
    const auto error = parse(b.args, options);
    ASSERT_TRUE(error) << b.says;
    EXPECT_NE(error->find(b.says), std::string::npos) << *error;
  }
  app::Options replay;
  EXPECT_FALSE(parse({"--headless", "--replay", "r.txt"}, replay)) << "a replay is a script";
  EXPECT_FALSE(parse({"--replay", "r.txt"}, replay)) << "and plays in the window too";
}

TEST(CommandLine, HelpNamesEveryOptionAndTheGamepad) {
  const std::string help = app::usage_text();
  for (const char* option : {"--scale",  "--fullscreen", "--integer-scaling",
                             "--aspect", "--scanlines",  "--pause-on-focus-loss",
                             "--mute",   "--volume",     "--pass-ms",
                             "--record", "--replay",     "--headless",
                             "--script", "--clock",      "--sound-log",
                             "--help",   "--version",    "F12",
                             "Pause",    "Gamepad",      "LB/RB",
                             "Start"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

// ---- The real program: a scripted game recorded, then replayed ---------------------------------

int run(const fs::path& dir, const std::string& args) {
  const std::string command =
      "cd '" + dir.string() + "' && '" + SG_BINARY + "' " + args + " 2>>stderr.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two battles: the sight moved and fired in the first, "Y" to play again, a shot in the second,
// then "N". Dumps of the second defeat screen before the answer and of the end.
constexpr const char* kGame = R"(until 5=JUNIOR 10000
type 3
key enter
until WHAT SIZE 5000
key 5
until PRESS ANY KEY 5000
key space
wait 3000
key up
key up
key left
key esc
wait 2000
key right
key right
key esc
until DEMOTED 600000
key y
wait 5000
key down
key esc
until DEMOTED 600000
text defeat.txt
key n
end
state end.json
text end.txt
)";

// The user's script that follows a replayed recording: dumps of the end.
std::string dumps_after(const std::string& tag) {
  return "end\nstate end" + tag + ".json\ntext end" + tag + ".txt\n";
}

TEST(RecordAndReplay, AScriptedGameRecordedHeadlessReplaysToTheSameEnd) {
  const fs::path dir = test_dir();
  std::ofstream(dir / "game.script") << kGame;
  ASSERT_EQ(run(dir, "--headless --script game.script --clock 09:15:42.30 --record rec.txt"), 0)
      << read_file(dir / "stderr.txt");
  const std::string recording = read_file(dir / "rec.txt");
  const std::regex clock_line("\nclock \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\n");
  EXPECT_EQ(std::distance(std::sregex_iterator(recording.begin(), recording.end(), clock_line),
                          std::sregex_iterator()),
            2)
      << "one reading of the clock for each battle's seed\n"
      << recording;

  std::ofstream(dir / "after-replay.script") << dumps_after("-replay");
  // Another start clock on purpose: every time the game reads comes from the recording.
  ASSERT_EQ(
      run(dir, "--headless --replay rec.txt --script after-replay.script --clock 17:00:00.00"), 0)
      << read_file(dir / "stderr.txt");
  const std::string end = read_file(dir / "end.json");
  ASSERT_FALSE(end.empty());
  EXPECT_EQ(read_file(dir / "end-replay.json"), end);
  EXPECT_EQ(read_file(dir / "end-replay.txt"), read_file(dir / "end.txt"));
  EXPECT_NE(read_file(dir / "defeat.txt").find("YOU SHOULD BE DEMOTED"), std::string::npos);
  // The recording cut before its last answer stops at the last defeat screen, where the user's
  // script takes its picture.
  std::ofstream(dir / "cut.txt") << recording.substr(0, recording.rfind("reads "));
  std::ofstream(dir / "at-defeat.script") << "until DEMOTED 600000\ntext defeat-replay.txt\n";
  ASSERT_EQ(run(dir, "--headless --replay cut.txt --script at-defeat.script"), 0)
      << read_file(dir / "stderr.txt");
  EXPECT_EQ(read_file(dir / "defeat-replay.txt"), read_file(dir / "defeat.txt"));

  // The recorded clock matters: another second seeds other battles, and another end.
  std::string other = recording;
  const std::smatch first = [&] {
    std::smatch m;
    std::regex_search(other, m, clock_line);
    return m;
  }();
  const size_t at = static_cast<size_t>(first.position(0)) + 13;  // the clock's seconds
  other[at] = other[at] == '0' ? '3' : '0';
  std::ofstream(dir / "other.txt") << other;
  std::ofstream(dir / "after-other.script") << dumps_after("-other");
  run(dir, "--headless --replay other.txt --script after-other.script");
  EXPECT_NE(read_file(dir / "end-other.json"), end) << "the seed came from the recorded clock";
}

// What the program says of a recording or script it cannot use: the system's reason when the
// file cannot be read (in the window or headless), and the texts of a bad line or of an "until"
// with their unprintable bytes escaped, never raw.
TEST(RecordAndReplay, UnusableFilesAreNamedWithTheReasonAndNoRawBytes) {
  const fs::path dir = test_dir();
  fs::create_directories(dir / "a-folder");
  std::ofstream(dir / "bad.txt") << "reads 3\nkey \x01\x1b[2J\xff\n";
  std::ofstream(dir / "until.txt") << "until \x1b[2J 0\n";
  const struct {
    const char* args;
    std::string said;
    int status = 2;
  } cases[] = {
      {"--headless --replay missing.txt",
       "cannot read the recording 'missing.txt': " + std::string(std::strerror(ENOENT))},
      {"--replay missing.txt",
       "cannot read the recording 'missing.txt': " + std::string(std::strerror(ENOENT))},
      {"--headless --replay a-folder",
       "cannot read the recording 'a-folder': " + std::string(std::strerror(EISDIR))},
      {"--headless --script missing.txt",
       "cannot read the script 'missing.txt': " + std::string(std::strerror(ENOENT))},
      {"--headless --replay bad.txt", "bad.txt: line 2: unknown key name: key \\x01\\x1B[2J\\xFF"},
  };
  for (const auto& c : cases) {
    fs::remove(dir / "stderr.txt");
    EXPECT_EQ(run(dir, c.args), c.status) << c.args;
    const std::string said = read_file(dir / "stderr.txt");
    EXPECT_EQ(said, "skyward-guard: " + c.said + "\n") << c.args;
  }
}

// A recording counts its reads from its start: one whose count goes back was edited or is
// corrupt, and is refused naming the line, in the window's replay and headless.
TEST(ReplayEvents, RefuseReadsThatGoBackwards) {
  std::string error;
  EXPECT_FALSE(read_recording("reads 5\nkey a\n# a note\nreads 3\nkey b\n", error));
  EXPECT_EQ(error, "line 4: the reads go backwards, from 5 to 3");
  EXPECT_TRUE(read_recording("reads 5\nkey a\nreads 5\nkey b\nreads 6\nquit\n", error)) << error;

  const fs::path dir = test_dir();
  std::ofstream(dir / "back.txt") << "reads 5\nkey a\nreads 4\nkey b\n";
  EXPECT_EQ(run(dir, "--headless --replay back.txt"), 2);
  EXPECT_EQ(read_file(dir / "stderr.txt"),
            "skyward-guard: back.txt: line 3: the reads go backwards, from 5 to 4\n");
}

// Recording over the file being played is refused before it is truncated, however the path is
// spelled; a recording that cannot be written is said at start, before the game, with status 2.
TEST(RecordAndReplay, ARecordingThatCannotBeWrittenIsRefusedAtStart) {
  const fs::path dir = test_dir();
  const std::string game = "reads 3\nkey a\nquit\n";
  std::ofstream(dir / "game.txt") << game;
  fs::create_directories(dir / "x");
  for (const char* args :
       {"--headless --replay game.txt --record game.txt", "--replay game.txt --record ./game.txt",
        "--headless --script game.txt --record x/../game.txt"}) {
    fs::remove(dir / "stderr.txt");
    EXPECT_EQ(run(dir, args), 2) << args;
    EXPECT_EQ(read_file(dir / "game.txt"), game) << args << ": the file played was truncated";
    EXPECT_NE(read_file(dir / "stderr.txt").find("would write over the file it plays"),
              std::string::npos)
        << read_file(dir / "stderr.txt");
  }

  // /dev/full opens, then takes no write: said at once, and neither the game nor the window
  // starts (without a display the window would fail with status 1).
  std::ofstream(dir / "s.txt") << "wait 10\n";
  for (const char* args : {"--headless --script s.txt --record /dev/full", "--record /dev/full"}) {
    fs::remove(dir / "stderr.txt");
    const std::string command = "cd '" + dir.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" +
                                SG_BINARY + "' " + args + " 2>stderr.txt";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args;
    EXPECT_EQ(read_file(dir / "stderr.txt"),
              "skyward-guard: cannot write the recording '/dev/full': " +
                  std::string(std::strerror(ENOSPC)) + "\n")
        << args;
  }
}

// The terminal closing (SIGHUP) ends the run as Ctrl+C and SIGTERM do: through the host, with
// the recording's "quit" written so that a replay stops at the same point.
TEST(RecordAndReplay, HangupTermAndInterruptEndTheRunWithItsQuit) {
  const fs::path dir = test_dir();
  // A prompt that reads the keys for a long while: the run is still going when the signal comes.
  std::ofstream(dir / "long.script") << "reads 1000000000 1000000000\nkey a\n";
  for (const int signal_number : {SIGHUP, SIGTERM, SIGINT}) {
    const fs::path recording = dir / ("rec" + std::to_string(signal_number) + ".txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (chdir(dir.c_str()) != 0 || !std::freopen("/dev/null", "w", stderr)) _exit(120);
      execl(SG_BINARY, SG_BINARY, "--headless", "--script", "long.script", "--record",
            recording.c_str(), static_cast<char*>(nullptr));
      _exit(121);
    }
    // The recording's first line is written after the handlers are in place.
    for (int i = 0; i < 1000 && read_file(recording).empty(); ++i) usleep(10'000);
    usleep(50'000);
    ASSERT_EQ(kill(child, signal_number), 0);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 3000 && done == 0; ++i) {
      done = waitpid(child, &status, WNOHANG);
      if (done == 0) usleep(10'000);
    }
    if (done == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "signal " << signal_number << " did not end the run";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal_number << " killed the program";
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
    const std::string recorded = read_file(recording);
    ASSERT_GE(recorded.size(), 5U);
    EXPECT_EQ(recorded.substr(recorded.size() - 5), "quit\n") << recorded;
  }
}

}  // namespace
}  // namespace sg::host
