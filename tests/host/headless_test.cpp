// The headless host: its script language, its virtual clock and what it writes out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "host/headless/headless_host.hpp"
#include "host/picture/output.hpp"
#include "host/recording/script.hpp"
#include "machine/machine.hpp"
#include "support/files.hpp"

namespace sg::host {
namespace {

Script parse_ok(const std::string& source) {
  std::string error;
  auto script = parse_script(source, error);
  EXPECT_TRUE(script.has_value()) << error;
  return script ? *script : Script{};
}

using sg::testing::read_file;

std::string output_path(const std::string& name) {
  return std::string(SG_OUTPUT_DIR) + "/" + name;
}

TEST(Script, ParsesEveryCommand) {
  const Script script = parse_ok(
      "# a comment\n"
      "\n"
      "wait 250\n"
      "key esc\n"
      "key Y\n"
      "type  1 2\n"
      "until HANDICAP: 5000\n"
      "until GOOD LUCK!\n"
      "shot a.png\n"
      "dump a.pgm\n"
      "text a.txt\n"
      "state a.json\n"
      "quit\n");
  ASSERT_EQ(script.commands.size(), 11U);
  EXPECT_EQ(script.commands[0].op, ScriptOp::Wait);
  EXPECT_EQ(script.commands[0].ms, 250);
  EXPECT_EQ(script.commands[0].line, 3);
  EXPECT_EQ(script.commands[1].keys.at(0), (machine::Key{27, 1}));
  EXPECT_EQ(script.commands[2].keys.at(0), (machine::Key{'Y', 21}));
  // "type" keeps the blanks of the rest of the line after the one that ends the command word.
  ASSERT_EQ(script.commands[3].keys.size(), 4U);
  EXPECT_EQ(script.commands[3].keys[0].character, ' ');
  EXPECT_EQ(script.commands[3].keys[1].character, '1');
  EXPECT_EQ(script.commands[4].text, "HANDICAP:");
  EXPECT_EQ(script.commands[4].ms, 5000);
  EXPECT_EQ(script.commands[5].text, "GOOD LUCK!");
  EXPECT_EQ(script.commands[5].ms, 60000) << "the default limit of until";
  EXPECT_EQ(script.commands[10].op, ScriptOp::Quit);
}

TEST(Script, BadLinesAreNamed) {
  const struct {
    const char* source;
    const char* line;
  } cases[] = {
      {"wait\n", "line 1"},          {"wait -5\n", "line 1"}, {"wait 1x\n", "line 1"},
      {"\n\nkey bogus\n", "line 3"}, {"jump 3\n", "line 1"},  {"shot\n", "line 1"},
      {"quit now\n", "line 1"},      {"until\n", "line 1"},   {"type\n", "line 1"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_script(c.source, error).has_value()) << c.source;
    EXPECT_NE(error.find(c.line), std::string::npos) << c.source << " gave: " << error;
  }
}

// A bad line is shown as it reads in the file, but with every byte that would print as nothing
// (or as garbage, or would move the terminal's cursor) written as \xNN.
TEST(Script, ABadLineIsShownWithItsUnprintableBytesEscaped) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"plain text", "plain text"},
      {"\x01\x1b[2J\x7f", "\\x01\\x1B[2J\\x7F"},
      {"a\tb", "a\\x09b"},
      {"caf\xc3\xa9 \xe2\x99\xa5 \xf0\x9f\x9a\x80", "caf\xc3\xa9 \xe2\x99\xa5 \xf0\x9f\x9a\x80"},
      {"\xff\xfe", "\\xFF\\xFE"},
      {"cut \xe2\x99", "cut \\xE2\\x99"},  // a character cut short
      {"\xc2\x85", "\\xC2\\x85"},          // a control code of the Latin-1 range
      {"\xc0\xaf \xe0\x80\xaf", "\\xC0\\xAF \\xE0\\x80\\xAF"},  // overlong forms of "/"
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                      // a surrogate half
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},             // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;

  std::string error;
  EXPECT_FALSE(parse_script("wait 5\nfly \x1b]0;owned\x07 away\n", error).has_value());
  EXPECT_EQ(error, "line 2: unknown command: fly \\x1B]0;owned\\x07 away");
}

TEST(Script, KeyNamesGiveCharacterAndScanCodes) {
  const struct {
    const char* name = nullptr;
    machine::Key key;
  } cases[] = {
      {"up", {0, 72}},         {"down", {0, 80}},       {"right", {0, 77}},
      {"left", {0, 75}},       {"esc", {27, 1}},        {"enter", {13, 28}},
      {"backspace", {8, 14}},  {"tab", {9, 15}},        {"space", {32, 57}},
      {"del", {0, 83}},        {"ins", {0, 82}},        {"home", {0, 71}},
      {"end", {0, 79}},        {"ctrl+c", {3, 46}},     {"ctrl+end", {0, 117}},
      {"ctrl+home", {0, 119}}, {"ctrl+left", {0, 115}}, {"ctrl+right", {0, 116}},
      {"f1", {0, 59}},         {"f10", {0, 68}},        {"a", {'a', 30}},
      {"A", {'A', 30}},        {"1", {'1', 2}},         {"0", {'0', 11}},
      {"?", {'?', 53}},        {"-", {'-', 12}},
  };
  for (const auto& c : cases) {
    const auto key = key_by_name(c.name);
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(*key, c.key) << c.name;
  }
  EXPECT_FALSE(key_by_name("f11").has_value());
  EXPECT_FALSE(key_by_name("").has_value());
}

TEST(Script, ClockTexts) {
  int h = 0, m = 0, s = 0, c = 0;
  EXPECT_TRUE(parse_clock("12:34:56.49", h, m, s, c));
  EXPECT_EQ(h * 1000000 + m * 10000 + s * 100 + c, 12345649);
  EXPECT_TRUE(parse_clock("23:59:59", h, m, s, c));
  EXPECT_EQ(c, 0);
  for (const char* bad : {"24:00:00", "12:60:00", "12:00:61", "1:2:3", "12:00:00.5x", "noon"}) {
    EXPECT_FALSE(parse_clock(bad, h, m, s, c)) << bad;
  }
}

TEST(Output, CodePageCharactersAsUtf8) {
  EXPECT_EQ(cp437_to_utf8('A'), "A");
  EXPECT_EQ(cp437_to_utf8(1), "\u263A");
  EXPECT_EQ(cp437_to_utf8(24), "\u2191");
  EXPECT_EQ(cp437_to_utf8(27), "\u2190");
  EXPECT_EQ(cp437_to_utf8(127), "\u2302");
  EXPECT_EQ(cp437_to_utf8(219), "\u2588");
  EXPECT_EQ(cp437_to_utf8(255), "\u00A0");
}

// A host over a fresh machine with a script.
struct Fixture {
  explicit Fixture(const std::string& source, HeadlessOptions options = {})
      : host(machine, parse_ok(source), std::move(options)) {}
  machine::Machine machine;
  HeadlessHost host;
};

TEST(HeadlessHost, KeysArriveWhenTheirTimeComes) {
  Fixture f("wait 100\nkey a\nwait 100\nkey b\nwait 1000\n");
  f.host.wait_until(50'000);
  EXPECT_TRUE(f.machine.keys.empty()) << "the key is due at 100 ms";
  f.host.wait_until(150'000);
  ASSERT_EQ(f.machine.keys.size(), 1U);
  EXPECT_EQ(f.machine.keys.pop()->character, 'a');
  // A prompt polling for keys jumps straight to the next key.
  f.host.wait_for_input();
  EXPECT_EQ(f.host.now_us(), 200'000);
  EXPECT_EQ(f.machine.keys.pop()->character, 'b');
}

TEST(HeadlessHost, TheRunEndsWithTheScript) {
  Fixture f("wait 10\n");
  f.host.wait_until(5'000);
  try {
    f.host.wait_until(20'000);
    FAIL() << "the script ended at 10 ms";
  } catch (const machine::ProgramExit& exit) {
    EXPECT_EQ(exit.exit_status, 0);
  }
}

// Writes text into the text grid from row0, column0 on, and marks the picture changed as every
// service that writes to the screen does.
void show(machine::Machine& m, int row0, int column0, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    m.video.cell(row0, column0 + static_cast<int>(i)).character = static_cast<uint8_t>(text[i]);
  }
  m.video.touch();
}

TEST(HeadlessHost, UntilWaitsForTextOrFailsWithStatus3) {
  Fixture f("until HELLO 500\nkey x\nwait 1000\n");
  f.host.wait_until(100'000);
  EXPECT_TRUE(f.machine.keys.empty());
  show(f.machine, 3, 5, "HELLO");
  f.host.wait_until(200'000);
  EXPECT_EQ(f.machine.keys.size(), 1U) << "the text showed, so the script went on";

  Fixture g("until NEVER 500\nwait 1000\n");
  try {
    g.host.wait_until(10'000'000);
    FAIL() << "the text never shows";
  } catch (const machine::ProgramExit& exit) {
    EXPECT_EQ(exit.exit_status, 3);
    EXPECT_EQ(g.host.now_us(), 500'000) << "the run ends at the limit";
  }
}

// A screen that starts by discarding typed-ahead keys polls the keyboard and empties the buffer
// once its text is written: a key the script gives right after its "until" must come after that.
TEST(HeadlessHost, AKeyAfterUntilComesWhereTheProgramNextWaits) {
  Fixture f("until WHAT SIZE\nkey 9\nwait 1000\n");
  show(f.machine, 17, 2, "WHAT SIZE (3-9) WARHEAD DO YOU WANT?:");
  f.host.poll_keys();  // the flush's own poll
  EXPECT_TRUE(f.machine.keys.empty()) << "a key given here would be discarded by the flush";
  f.machine.keys.flush();
  f.host.poll_keys();  // the first read of the choice finds nothing, so the program waits
  f.host.wait_for_input();
  ASSERT_EQ(f.machine.keys.size(), 1U) << "the key comes at the wait";
  EXPECT_EQ(f.machine.keys.pop()->character, '9');
  EXPECT_EQ(f.host.now_us(), 0) << "the text was there already: no time passes for it";

  // Waits for time and for tones are such places too.
  Fixture g("until GO\nkey a\nuntil STOP\nkey b\nwait 1000\n");
  show(g.machine, 0, 0, "GO");
  g.host.poll_keys();
  EXPECT_TRUE(g.machine.keys.empty());
  g.host.pace_pass();
  EXPECT_EQ(g.machine.keys.size(), 1U) << "the end of a battle pass is a wait";
  show(g.machine, 0, 0, "STOP");
  g.machine.tones.enqueue({2, 0});  // a short rest to wait out
  g.host.wait_for_tones([](const machine::TonePlayer& t) { return !t.sounding(); });
  EXPECT_EQ(g.machine.keys.size(), 2U) << "so is a wait for tones";
}

// The screen's text is made again whenever the picture changes, also when only a few cells do.
TEST(HeadlessHost, UntilSeesEachChangeOfTheScreen) {
  Fixture f("until ONE\nkey a\nuntil TWO 1000\nkey b\nuntil ONE 1000\nkey c\nwait 1000\n");
  show(f.machine, 24, 0, "ONE");
  f.host.wait_for_input();
  EXPECT_EQ(f.machine.keys.size(), 1U);
  show(f.machine, 24, 0, "TWO");
  f.host.wait_until(10'000);
  EXPECT_EQ(f.machine.keys.size(), 2U) << "the text changed from ONE to TWO";
  show(f.machine, 24, 0, "ONE");
  f.host.wait_until(20'000);
  EXPECT_EQ(f.machine.keys.size(), 3U) << "and back";
}

// A change of mode that keeps every cell still changes the text: 40 columns show only the left half
// of what 80 show.
TEST(HeadlessHost, UntilSeesAChangeOfModeThatKeepsTheCells) {
  Fixture f("until GO\nkey a\nuntil FAR 1000\nkey b\nwait 1000\n");
  f.machine.video.mode = machine::AdapterMode::Text40;
  show(f.machine, 0, 0, "GO");
  show(f.machine, 0, 60, "FAR");
  f.host.wait_for_input();
  EXPECT_EQ(f.machine.keys.size(), 1U) << "column 61 lies beyond a 40-column screen";
  f.machine.video.mode = machine::AdapterMode::Text80;
  f.machine.video.touch();
  f.host.wait_until(10'000);
  EXPECT_EQ(f.machine.keys.size(), 2U) << "in 80 columns the text shows";
}

// Zero is a count like any other: "wait 0" lets no time pass, "reads 0" holds until no read at
// all (the keys after it are typed ahead of the first), and "until TEXT 0" wants the text before
// any time passes, though the program may still draw it meanwhile.
TEST(Script, ZeroArgumentsAreTaken) {
  const Script script = parse_ok("wait 0\nreads 0\nuntil GO 0\n");
  ASSERT_EQ(script.commands.size(), 3U);
  EXPECT_EQ(script.commands[0].ms, 0);
  EXPECT_EQ(script.commands[1].count, 0);
  EXPECT_EQ(script.commands[2].ms, 0);
  EXPECT_EQ(script.commands[2].text, "GO") << "the 0 is the limit, not part of the text";
}

TEST(HeadlessHost, ZeroArgumentsMeanNoTimeAndNoReads) {
  Fixture f("reads 0\nkey a\nwait 0\nkey b\nwait 1000\n");
  f.host.poll_keys();
  EXPECT_EQ(f.machine.keys.size(), 2U) << "both keys are there at the first read";
  EXPECT_EQ(f.host.now_us(), 0);

  // The key makes the program draw the text at once, without waiting for time.
  Fixture g("key enter\nuntil GO 0\nkey b\nwait 1000\n");
  g.host.wait_for_input();
  ASSERT_EQ(g.machine.keys.size(), 1U);
  g.machine.keys.pop();
  show(g.machine, 0, 0, "GO");
  g.host.wait_for_input();
  EXPECT_EQ(g.machine.keys.size(), 1U) << "the text came before any time passed";

  Fixture h("key enter\nuntil GO 0\nwait 1000\n");
  h.host.wait_for_input();
  h.machine.keys.pop();
  try {
    h.host.wait_for_input();
    FAIL() << "the program waits with no GO on the screen";
  } catch (const machine::ProgramExit& exit) {
    EXPECT_EQ(exit.exit_status, 3);
    EXPECT_EQ(h.host.now_us(), 0);
  }
}

TEST(HeadlessHost, PassesArePacedByThePassPeriod) {
  HeadlessOptions options;
  options.pass_period_us = 25'000;
  Fixture f("wait 100000\n", options);
  f.host.pace_pass();
  f.host.pace_pass();
  f.host.pace_pass();
  EXPECT_EQ(f.host.now_us(), 75'000);
  f.host.wait_until(200'000);  // a long pass
  f.host.pace_pass();
  EXPECT_EQ(f.host.now_us(), 200'000) << "a pass longer than the period is not padded";
}

TEST(HeadlessHost, TheFirstPassOfABattleLastsOnePeriodToo) {
  HeadlessOptions options;
  options.pass_period_us = 40'000;
  Fixture f("wait 100000\n", options);
  f.host.pace_pass();            // the last pass of an earlier battle, at 40 ms
  f.host.wait_until(1'000'000);  // the screens between battles
  f.host.start_pacing();         // the next battle's first pass begins
  f.host.wait_until(1'005'000);  // its drawing takes 5 ms
  f.host.pace_pass();
  EXPECT_EQ(f.host.now_us(), 1'040'000)
      << "the first pass is paced from the battle's start, not run back to back with the second";
}

TEST(HeadlessHost, TimeOfDayRunsFromTheStartClock) {
  HeadlessOptions options;
  options.clock = {23, 59, 59, 50};
  Fixture f("wait 100000\n", options);
  f.host.wait_until(600'000);
  const machine::TimeOfDay t = f.host.time_of_day();
  EXPECT_EQ(t.hours, 0);
  EXPECT_EQ(t.minutes, 0);
  EXPECT_EQ(t.seconds, 0);
  EXPECT_EQ(t.hundredths, 10);
}

TEST(HeadlessHost, WritesTextAndDumps) {
  const std::string text = output_path("headless_text.txt");
  const std::string dump = output_path("headless_dump.pgm");
  Fixture f("text " + text + "\ndump " + dump + "\nwait 10\n");
  machine::switch_mode(f.machine.video, machine::AdapterMode::Text40);
  f.machine.video.cell(0, 0).character = 24;  // an arrow glyph
  f.machine.video.cell(24, 39).character = 'Z';
  f.host.poll_keys();
  const std::string grid = read_file(text);
  EXPECT_EQ(grid.substr(0, 3), "\u2191");
  EXPECT_NE(grid.find("Z\n"), std::string::npos);

  Fixture g("dump " + dump + "\nwait 10\n");
  machine::switch_mode(g.machine.video, machine::AdapterMode::Graphics320);
  g.machine.video.pixel(319, 199) = 3;
  g.host.poll_keys();
  const std::string pgm = read_file(dump);
  ASSERT_EQ(pgm.size(), std::string("P5\n320 200\n3\n").size() + 64000U);
  EXPECT_EQ(pgm.substr(0, 13), "P5\n320 200\n3\n");
  EXPECT_EQ(pgm.back(), 3);
}

// The whole binary: its command line and its exit statuses.
int run_binary(const std::string& args) {
  const std::string command = std::string(SG_BINARY) + " " + args + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CommandLine, ExitStatuses) {
  const std::string bad_script = output_path("bad.script");
  std::ofstream(bad_script) << "wait 10\nfly away\n";
  EXPECT_EQ(run_binary("--help"), 0);
  EXPECT_EQ(run_binary("--version"), 0);
  EXPECT_EQ(run_binary("--no-such-option"), 2);
  EXPECT_EQ(run_binary("--scale 0"), 2);
  EXPECT_EQ(run_binary("--pass-ms"), 2);
  EXPECT_EQ(run_binary("--headless"), 2) << "a script is required";
  EXPECT_EQ(run_binary("--headless --script /nonexistent/x.script"), 2);
  EXPECT_EQ(run_binary("--headless --script " + bad_script), 2);
  EXPECT_EQ(run_binary("--headless --clock 25:00:00 --script " + bad_script), 2);
}

// Started with standard error (or input) closed, as some launchers do: the files the run opens
// must not take their numbers and get its messages. Twenty keys typed at once overflow the key
// buffer, which says so on standard error.
TEST(CommandLine, ClosedStandardFilesGetNoFileOfTheRun) {
  const std::string script = output_path("closed_fds.script");
  const std::string log = output_path("closed_fds.sound");
  const std::string recording = output_path("closed_fds.rec");
  std::ofstream(script) << "type abcdefghijklmnopqrst\nwait 10\n";
  for (const char* closed : {"2>&-", "0<&- 2>&-", "0<&- 1>&- 2>&-"}) {
    std::remove(log.c_str());
    std::remove(recording.c_str());
    std::string command = SG_BINARY;
    for (const std::string& part :
         {std::string(" --headless --script "), script, std::string(" --record "), recording,
          std::string(" --sound-log "), log, std::string(" "), std::string(closed)}) {
      command += part;
    }
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << closed;
    EXPECT_EQ(read_file(log).find("skyward-guard"), std::string::npos)
        << closed << ": a message went into the sound log";
    const std::string recorded = read_file(recording);
    EXPECT_EQ(recorded.rfind("# skyward-guard recording", 0), 0U) << closed << "\n" << recorded;
    EXPECT_EQ(recorded.find("key buffer full"), std::string::npos) << closed << "\n" << recorded;
  }
}

}  // namespace
}  // namespace sg::host

namespace sg::host {
namespace {

TEST(Script, EveryKeyHasANameThatReadsBack) {
  for (int character = 0; character < 256; character += 3) {
    for (int scan : {0, 1, 28, 30, 59, 72, 117, 200}) {
      const machine::Key key{static_cast<uint8_t>(character), static_cast<uint8_t>(scan)};
      const auto back = key_by_name(key_name(key));
      ASSERT_TRUE(back.has_value()) << key_name(key);
      EXPECT_EQ(*back, key) << key_name(key);
    }
  }
  EXPECT_EQ(key_name({0, 72}), "up");
  EXPECT_EQ(key_name({'y', 21}), "y");
}

TEST(HeadlessHost, ReadsHoldTheScriptUntilTheProgramHasReadThatOften) {
  Fixture f("reads 3\nkey a\nclock 08:30:15.00\nwait 5000\n");
  f.host.poll_keys();
  f.host.poll_keys();
  f.host.poll_keys();
  EXPECT_TRUE(f.machine.keys.empty());
  f.host.poll_keys();  // the fourth read finds the key: it arrived after three reads
  EXPECT_EQ(f.machine.keys.size(), 1U);
  f.host.wait_until(f.host.now_us() + 2'000'000);
  const machine::TimeOfDay t = f.host.time_of_day();
  EXPECT_EQ(t.hours * 10000 + t.minutes * 100 + t.seconds, 83017)
      << "the clock runs on from the time the script set";
}

}  // namespace
}  // namespace sg::host

namespace sg::host {
namespace {

struct LoggedTone {
  double ms;
  double hz;
  int units;
};

// A lost battle's tones, as the sound log records them: the split alert, then every strike's 31
// explosion tones, one clock tick each, back to back while the music is still in foreground mode.
TEST(SoundLog, ALostBattleSoundsTheSplitAlertAndWholeExplosions) {
  const std::string script = output_path("sound_log.script");
  const std::string log = output_path("sound_log.txt");
  std::ofstream(script) << "until HANDICAP: 20000\n"
                           "type 0\nkey enter\n"
                           "until WHAT SIZE\nkey 5\n"
                           "until PRESS ANY KEY\nkey space\n"
                           "until PLAY AGAIN 300000\nkey n\n";
  ASSERT_EQ(run_binary("--headless --clock 09:30:07.00 --script " + script + " --sound-log " + log),
            0);
  std::vector<LoggedTone> tones;
  std::istringstream lines(read_file(log));
  LoggedTone t{};
  while (lines >> t.ms >> t.hz >> t.units) tones.push_back(t);
  ASSERT_FALSE(tones.empty());

  EXPECT_NEAR(tones[0].hz, 50.0, 0.01) << "the split alert comes first";
  EXPECT_EQ(tones[0].units, 64);
  const std::vector<LoggedTone> explosions(tones.begin() + 1, tones.end());
  ASSERT_GE(explosions.size(), 6U * 31U) << "at least one strike on each of the six cities";
  ASSERT_EQ(explosions.size() % 31, 0U) << "every strike sounds all of its tones";
  const double tick_ms = 32.0 * 2048.0 * 1000.0 / 1193180.0;
  for (size_t i = 0; i < explosions.size(); ++i) {
    const int radius = 6 + static_cast<int>(i % 31);
    SCOPED_TRACE(::testing::Message() << "tone " << i << ", ring " << radius);
    EXPECT_NEAR(explosions[i].hz, 3 * radius + 36, 0.05);
    EXPECT_EQ(explosions[i].units, 32);
    if (i % 31 != 0) {
      // Foreground tones follow one another with no gap: each starts as the one before ends.
      EXPECT_NEAR(explosions[i].ms - explosions[i - 1].ms, tick_ms, 0.01);
    }
  }
  EXPECT_GE(explosions[0].ms - tones[0].ms, 2 * tick_ms) << "the alert sounds out first";
}

}  // namespace
}  // namespace sg::host

namespace sg::host {
namespace {

// Every number of a script is bounded where it is read, and the line is named: a huge one was
// taken as met (its limit overflowed) or held the run for ever.
TEST(Script, NumbersPastTheLargestAreRefusedNamingTheLine) {
  const char* const bad[] = {
      "wait 9223372036854775807",
      "wait 1000000001",
      "until READY 9223372036854775807",
      "until READY 99999999999999999999999",
      "end 9223372036854775807",
      "reads 9223372036854775807",
      "reads 5 9223372036854775807",
      "reads 5 x",
      "reads 5 -1",
  };
  for (const char* line : bad) {
    std::string error;
    EXPECT_FALSE(parse_script(std::string("wait 1\n") + line + "\n", error).has_value()) << line;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0U) << error;
    EXPECT_NE(error.find("from 0 to 1000000000"), std::string::npos) << error;
  }
  const Script script =
      parse_ok("wait 1000000000\nuntil READY 1000000000\nreads 7\nreads 8 250\nend 1000000000\n");
  EXPECT_EQ(script.commands[1].ms, 1'000'000'000);
  EXPECT_EQ(script.commands[1].text, "READY");
  EXPECT_EQ(script.commands[2].count, 7);
  EXPECT_EQ(script.commands[2].ms, 600'000) << "the default limit of reads, as of end";
  EXPECT_EQ(script.commands[3].count, 8);
  EXPECT_EQ(script.commands[3].ms, 250);
}

int exit_status_of(const machine::ProgramExit& exit) {
  return exit.exit_status;
}

// "reads" ends like "end": status 3 when the program has ended before making the reads, or has
// not made them within the limit (a program that stops reading keys, or a count so large that
// a prompt would read for ever).
TEST(HeadlessHost, ReadsEndWithStatus3LikeEnd) {
  Fixture ended("reads 100\nkey a\n");
  ended.host.poll_keys();
  ended.host.program_ended();
  try {
    ended.host.finish();
    FAIL() << "the program ended after 1 read of 100";
  } catch (const machine::ProgramExit& exit) {
    EXPECT_EQ(exit_status_of(exit), 3);
  }

  Fixture silent("reads 10 50\nkey a\nwait 10000\n");
  silent.host.poll_keys();
  try {
    silent.host.wait_until(1'000'000);  // waits without reading the keys
    FAIL() << "no reads within the limit";
  } catch (const machine::ProgramExit& exit) {
    EXPECT_EQ(exit_status_of(exit), 3);
    EXPECT_EQ(silent.host.now_us(), 50'000) << "it ends at its limit";
  }

  // A prompt reads the keys once a virtual millisecond: the default limit of ten minutes ends
  // the largest count after 600,000 reads, in well under a second.
  Fixture prompt("reads 1000000000\nkey a\n");
  int64_t reads = 0;
  try {
    for (; reads < 2'000'000; ++reads) {
      prompt.host.poll_keys();
      prompt.host.wait_for_input();
    }
    FAIL() << "still reading after " << reads << " reads";
  } catch (const machine::ProgramExit& exit) {
    EXPECT_EQ(exit_status_of(exit), 3);
    EXPECT_LE(reads, 600'001);
  }

  // Made in time, the script goes on.
  Fixture met("reads 2 50\nkey a\nwait 10000\n");
  met.host.poll_keys();
  met.host.poll_keys();
  met.host.poll_keys();
  EXPECT_EQ(met.machine.keys.size(), 1U);
}

// Each test names its own file for what the program says: ctest runs the tests side by side.
int run_status(const std::string& args, std::string& said) {
  const std::string err = output_path(
      std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".err");
  const std::string command = std::string(SG_BINARY) + " " + args + " >/dev/null 2>" + err;
  const int status = std::system(command.c_str());
  said = read_file(err);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The whole program with the numbers that overflowed: refused before the run, and a run whose
// waits add up past the virtual clock's end fails rather than wrap (the sanitizers' build
// reports any overflow on the way).
TEST(CommandLine, HugeNumbersNeverPassForMet) {
  const std::string until = output_path("huge_until.script");
  const std::string end = output_path("huge_end.script");
  const std::string waits = output_path("huge_waits.script");
  std::ofstream(until) << "until NEVER SHOWN 9223372036854775807\n";
  std::ofstream(end) << "end 9223372036854775807\n";
  std::string many;
  for (int i = 0; i < 60; ++i) many += "wait 1000000000\n";
  std::ofstream(waits) << many;
  std::string said;
  EXPECT_EQ(run_status("--headless --script " + until, said), 2) << said;
  EXPECT_NE(said.find("line 1: until's limit"), std::string::npos) << said;
  EXPECT_EQ(run_status("--headless --script " + end, said), 2) << said;
  EXPECT_EQ(run_status("--headless --script " + waits, said), 3) << said;
  EXPECT_NE(said.find("days of virtual time"), std::string::npos) << said;
}

// An argument is shown as the script reader shows a bad line: what would not print as \xNN.
TEST(CommandLine, ABadArgumentIsShownWithItsUnprintableBytesEscaped) {
  std::string said;
  EXPECT_EQ(run_status("--scale \"$(printf '\\033[2J')\" --mute", said), 2);
  EXPECT_EQ(said,
            "skyward-guard: option --scale takes a whole number from 1 to 10, not '\\x1B[2J'\n"
            "Try 'skyward-guard --help'.\n");
}

}  // namespace
}  // namespace sg::host
