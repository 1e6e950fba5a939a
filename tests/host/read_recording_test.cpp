// Recordings and links read as data by the one reader (the window, headless, --link, the page):
// lines that write or steer refused wherever they hide, today's links still replaying, what a
// headless replay does at its end, and every input read with its stated limit.
#include "host/recording/read_recording.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/keys/keymap.hpp"
#include "host/recording/read_file.hpp"
#include "host/recording/record_link.hpp"
#include "support/files.hpp"

namespace sg::host {
namespace {

namespace fs = std::filesystem;
using sg::testing::read_file;

fs::path test_dir() {
  return sg::testing::test_dir("read_recording");
}

const fs::path kLinks = fs::path(SG_TEST_DATA_DIR) / "links";

int run(const fs::path& dir, const std::string& args) {
  const std::string command = "cd '" + dir.string() +
                              "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" +
                              SG_BINARY + "' " + args + " 2>>stderr.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string said(const fs::path& dir) {
  std::string text = read_file(dir / "stderr.txt");
  fs::remove(dir / "stderr.txt");
  return text;
}

// ---- Data only -----------------------------------------------------------------------------

// Every line that writes a file or steers the run, in a recording, in the recording a link
// carries, and in the lines after a link: refused with its line and why.
TEST(RecordingIsData, LinesThatWriteOrSteerAreRefusedWhereverTheyHide) {
  const struct {
    const char* line;
    const char* why;
  } lines[] = {
      {"shot /tmp/x.png", "writes a file"},
      {"text /tmp/victim", "writes a file"},
      {"state /tmp/x.json", "writes a file"},
      {"dump /tmp/x.dump", "writes a file"},
      {"wait 100", "steers the run"},
      {"until DEMOTED 600000", "steers the run"},
      {"end", "steers the run"},
  };
  for (const auto& [line, why] : lines) {
    const std::string recording = "reads 3\nkey a\nquit\n" + std::string(line) + "\n";
    const std::string carriers[] = {
        recording,
        "https://example.org/" + record_link_fragment(recording) + "\n",
        record_link_fragment("reads 3\nkey a\nquit\n") + "\n" + line + "\n",
    };
    for (const std::string& text : carriers) {
      std::string error;
      EXPECT_FALSE(read_recording(text, error)) << line << " in " << text.substr(0, 40);
      EXPECT_EQ(error.rfind("line 4: refused: ", 0), 0U) << error;
      EXPECT_NE(error.find(why), std::string::npos) << error;
      EXPECT_NE(error.find(line), std::string::npos) << error;
    }
  }
  std::string error;
  EXPECT_TRUE(
      read_recording("# made by hand\n\nreads 2\nkey esc\ntype 12\nclock 01:02:03.04\n"
                     "reads 9\nquit\n",
                     error))
      << error;
}

// The attack itself: a link whose recording ends "end" then "text VICTIM" replaces nothing,
// headless, in the window (refused before any window opens) or turned into a link.
TEST(RecordingIsData, ALinkThatWouldWriteAFileIsRefusedByEveryUse) {
  const fs::path dir = test_dir();
  const std::string victim = (dir / "victim").string();
  std::ofstream(dir / "victim") << "kept";
  const std::string recording = read_file(kLinks / "game.rec") + "end\ntext " + victim + "\n";
  std::ofstream(dir / "evil.rec") << recording;
  std::ofstream(dir / "evil.link")
      << "https://example.org/" << record_link_fragment(recording) << "\n";
  for (const char* args :
       {"--headless --replay evil.link", "--headless --replay evil.rec", "--replay evil.link",
        "--link evil.link", "--link evil.rec", "--headless --replay evil.link --script evil.rec"}) {
    EXPECT_EQ(run(dir, args), 2) << args;
    const std::string message = said(dir);
    EXPECT_NE(message.find(": refused: \"end\" steers the run"), std::string::npos)
        << args << ": " << message;
    EXPECT_EQ(read_file(dir / "victim"), "kept") << args;
  }
}

// ---- Links made before the reader changed --------------------------------------------------

TEST(TodaysLinks, ReadAsTheRecordingsTheyWereMadeFrom) {
  for (const char* name : {"game", "long"}) {
    std::string error;
    const auto from_link = read_recording(read_file(kLinks / (std::string(name) + ".link")), error);
    ASSERT_TRUE(from_link) << name << ": " << error;
    const auto from_file = read_recording(read_file(kLinks / (std::string(name) + ".rec")), error);
    ASSERT_TRUE(from_file) << name << ": " << error;
    EXPECT_GT(from_file->size(), 10U);
    EXPECT_TRUE(*from_link == *from_file) << name;
    // And a link made now reads back the same.
    const std::string recording = read_file(kLinks / (std::string(name) + ".rec"));
    EXPECT_EQ(recording_text(record_link_fragment(recording), error), recording) << name;
  }
}

TEST(TodaysLinks, ReplayHeadlessToTheEndOfTheirGame) {
  const fs::path dir = test_dir();
  std::ofstream(dir / "after-link.script") << "end\nstate link.json\ntext link.txt\n";
  std::ofstream(dir / "after-rec.script") << "end\nstate rec.json\ntext rec.txt\n";
  const std::string links = kLinks.string();
  ASSERT_EQ(run(dir, "--headless --replay '" + links + "/game.rec' --script after-rec.script"), 0)
      << said(dir);
  ASSERT_EQ(run(dir, "--headless --replay '" + links + "/game.link' --script after-link.script"), 0)
      << said(dir);
  const std::string end = read_file(dir / "rec.json");
  EXPECT_NE(end.find("\"key_text\": \"n\""), std::string::npos) << end;
  EXPECT_EQ(read_file(dir / "link.json"), end);
  EXPECT_EQ(read_file(dir / "link.txt"), read_file(dir / "rec.txt"));
}

// ---- The edges of the text ---------------------------------------------------------------------

TEST(RecordingText, LinesAfterALinkAndAByteOrderMark) {
  std::string error;
  // The link's recording lacks its last line end: the line after the link is a line of its own.
  const auto events = read_recording(
      "https://example.org/" + record_link_fragment("reads 3\nkey b") + "\nkey a\n", error);
  ASSERT_TRUE(events) << error;
  ASSERT_EQ(events->size(), 2U);
  EXPECT_EQ((*events)[1].key, key_by_name("a"));
  EXPECT_EQ((*events)[1].reads, 3);
  // A byte-order mark before the first line, as some editors write.
  const auto marked = read_recording("\xEF\xBB\xBFreads 2\nkey a\nquit\n", error);
  ASSERT_TRUE(marked) << error;
  EXPECT_EQ(marked->size(), 2U);
  EXPECT_FALSE(read_recording("reads 2\n\xEF\xBB\xBFkey a\n", error)) << "only at the start";
}

// ---- A headless replay's end -----------------------------------------------------------------

// The user's script runs where the recording stops: at its quit (the recorded run was ended
// from outside there, and so is the replay), or after its last event.
TEST(HeadlessReplayEnd, TheUsersScriptRunsWhereTheRecordingStops) {
  const fs::path dir = test_dir();
  // Ended from outside in the first battle, with missiles still in the air.
  const std::string game = read_file(kLinks / "game.rec");
  size_t cut = 0;
  for (int line = 0; line < 15; ++line) cut = game.find('\n', cut) + 1;
  std::ofstream(dir / "quit.rec") << game.substr(0, cut) << "reads 100\nquit\n";
  std::ofstream(dir / "at-quit.script") << "text at-quit.txt\nstate at-quit.json\n";
  ASSERT_EQ(run(dir, "--headless --replay quit.rec --script at-quit.script"), 0) << said(dir);
  const std::string state = read_file(dir / "at-quit.json");
  EXPECT_NE(state.find("\"all_launched\": false"), std::string::npos)
      << "the battle had not played out\n"
      << state;
  EXPECT_NE(state.find("{\"state\": 1,"), std::string::npos) << "a missile in flight\n" << state;
  EXPECT_FALSE(read_file(dir / "at-quit.txt").empty());
  // Without a script the replay writes nothing and ends as the recording did.
  fs::remove(dir / "at-quit.txt");
  EXPECT_EQ(run(dir, "--headless --replay quit.rec"), 0) << said(dir);
  EXPECT_FALSE(fs::exists(dir / "at-quit.txt"));
}

// ---- Limits --------------------------------------------------------------------------------

// Endless and oversized inputs are refused at once, with the size (or "more than") and the
// limit, for every kind of input; never read into memory until it runs out.
TEST(Limits, EveryInputIsReadWithItsStatedLimit) {
  const fs::path dir = test_dir();
  {
    std::ofstream big(dir / "big.rec");
    const std::string line = "key a\n";
    for (size_t n = 0; n < (size_t{17} << 20) / line.size() + 1; ++n) big << line;
  }
  fs::resize_file(dir / "big.rec", size_t{17} << 20);
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"--headless --replay /dev/zero",
       "cannot read the recording '/dev/zero': it holds more than 16 MiB, and a recording may "
       "hold no more than 16 MiB"},
      {"--replay /dev/urandom", "cannot read the recording '/dev/urandom': it holds more than"},
      {"--link /dev/zero", "cannot read the recording '/dev/zero': it holds more than 16 MiB"},
      {"--headless --script /dev/zero",
       "cannot read the script '/dev/zero': it holds more than 16 MiB, and a script may hold no "
       "more than 16 MiB"},
      {"--headless --replay big.rec",
       "cannot read the recording 'big.rec': it holds 17 MiB, and a recording may hold no more "
       "than 16 MiB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(dir, c.args), 2) << c.args;
    const std::string message = said(dir);
    EXPECT_EQ(message.rfind("skyward-guard: " + c.message, 0), 0U) << c.args << ": " << message;
  }
}

TEST(Limits, ReadWholeFileStopsOneBytePastTheLimit) {
  const fs::path dir = test_dir();
  std::ofstream(dir / "ten") << "0123456789";
  int reason = 0;
  EXPECT_EQ(read_whole_file((dir / "ten").string(), 10, reason), "0123456789") << reason;
  EXPECT_FALSE(read_whole_file((dir / "ten").string(), 9, reason));
  EXPECT_EQ(reason, EFBIG);
  EXPECT_FALSE(read_whole_file("/dev/zero", 100000, reason));
  EXPECT_EQ(reason, EFBIG);
  EXPECT_EQ(read_failure("script", "/dev/zero", 100000, EFBIG),
            "cannot read the script '/dev/zero': it holds more than 100000 bytes, and a script "
            "may hold no more than 100000 bytes");
}

// A link past what its reader takes is never written: made from a recording that compresses
// badly (comments of random bytes), it would be refused when opened.
TEST(Limits, ALinkIsWrittenOnlyWhenItsReaderTakesIt) {
  const fs::path dir = test_dir();
  {
    std::ofstream rec(dir / "noise.rec", std::ios::binary);
    std::mt19937 random(7);
    std::string line = "# ";
    for (int n = 0; n < 13 * 1024; ++n) {
      line.resize(2);
      for (int i = 0; i < 1021; ++i) {
        const char c = static_cast<char>(random() % 256);
        line.push_back(c == '\n' ? 'x' : c);
      }
      rec << line << "\n";
    }
    rec << "reads 2\nkey a\nquit\n";
  }
  EXPECT_EQ(run(dir, "--link noise.rec > noise.link"), 2);
  const std::string message = said(dir);
  EXPECT_NE(message.find("noise.rec: its link would hold"), std::string::npos) << message;
  EXPECT_NE(message.find("a link may hold no more than 16 MiB"), std::string::npos) << message;
  EXPECT_EQ(fs::file_size(dir / "noise.link"), 0U);
}

// The bound on what a link unpacks to is 16 MiB, tested with a recording of that size.
TEST(Limits, ALinkedRecordingIsBoundAtSixteenMiB) {
  std::string recording = "reads 5\nkey a\n";
  recording += '#';
  recording.append(kMaxRecordingBytes - recording.size() - 1, 'x');
  recording += '\n';
  ASSERT_EQ(recording.size(), kMaxRecordingBytes);
  std::string error;
  const auto whole = read_recording(record_link_fragment(recording), error);
  ASSERT_TRUE(whole) << error;
  EXPECT_EQ(whole->size(), 1U);
  recording.insert(recording.begin(), '\n');
  EXPECT_FALSE(read_recording(record_link_fragment(recording), error));
  EXPECT_NE(error.find("more than a recording may"), std::string::npos) << error;
}

// ---- Reading files -------------------------------------------------------------------------

TEST(ReadWholeFile, KeepsEveryBlockAndSaysWhyItCannotOpen) {
  const fs::path dir = test_dir();
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += "line " + std::to_string(i) + "\n";
  std::ofstream(dir / "long.txt") << text;
  int reason = 0;
  EXPECT_EQ(read_whole_file((dir / "long.txt").string(), 1 << 20, reason), text);
  const struct {
    std::string path;
    int reason;
  } cases[] = {
      {(dir / "missing").string(), ENOENT},
      {(dir / "long.txt" / "inside").string(), ENOTDIR},
      {dir.string(), EISDIR},
      {(dir / std::string(300, 'n')).string(), ENAMETOOLONG},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(read_whole_file(c.path, 1 << 20, reason)) << c.path;
    EXPECT_EQ(reason, c.reason) << c.path << ": " << std::strerror(reason);
    EXPECT_NE(read_failure("recording", c.path, 1 << 20, reason).find(std::strerror(c.reason)),
              std::string::npos);
  }
}

// ---- What the run writes -------------------------------------------------------------------

TEST(Outputs, TheSoundLogNeverWritesOverWhatTheRunReadsOrRecords) {
  const fs::path dir = test_dir();
  const std::string game = read_file(kLinks / "game.rec");
  std::ofstream(dir / "game.rec") << game;
  std::ofstream(dir / "s.script") << "wait 10\n";
  for (const char* args : {"--headless --replay game.rec --sound-log game.rec",
                           "--headless --replay game.rec --sound-log ./game.rec",
                           "--headless --script s.script --sound-log s.script",
                           "--headless --script s.script --record out.rec --sound-log out.rec"}) {
    EXPECT_EQ(run(dir, args), 2) << args;
    const std::string message = said(dir);
    EXPECT_NE(message.find("--sound-log"), std::string::npos) << args << ": " << message;
    EXPECT_NE(message.find("would write over"), std::string::npos) << args << ": " << message;
    EXPECT_EQ(read_file(dir / "game.rec"), game) << args;
    EXPECT_EQ(read_file(dir / "s.script"), "wait 10\n") << args;
  }
}

TEST(Outputs, WritesThatFailAreSaidWithAStatus) {
  const fs::path dir = test_dir();
  const std::string links = kLinks.string();
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"--help > /dev/full", "cannot write to standard output"},
      {"--version > /dev/full", "cannot write to standard output"},
      {"--link '" + links + "/game.rec' > /dev/full", "cannot write to standard output"},
      {"--headless --replay '" + links + "/game.rec' --sound-log /dev/full",
       "cannot write the sound log '/dev/full': " + std::string(std::strerror(ENOSPC))},
      {"--headless --replay '" + links + "/game.rec' --sound-log no/such/folder/log",
       "cannot write the sound log 'no/such/folder/log': " + std::string(std::strerror(ENOENT))},
  };
  for (const auto& c : cases) {
    EXPECT_NE(run(dir, c.args), 0) << c.args;
    const std::string message = said(dir);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.args << ": " << message;
  }
}

// ---- Typed text ----------------------------------------------------------------------------

TEST(Utf8Keys, TheDecoderRefusesWhatTheStandardRefuses) {
  const struct {
    std::string bytes;
    char32_t first;
    size_t taken;  // bytes the first character (or its replacement) took
  } cases[] = {
      {"a", U'a', 1},
      {"\xC3\xA9", U'\u00E9', 2},
      {"\xE2\x82\xAC", U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
      {"\xC0\xAF", 0xFFFD, 1},              // overlong "/"
      {"\xC1\xBF", 0xFFFD, 1},              // overlong
      {"\xE0\x80\xAF", 0xFFFD, 1},          // overlong
      {"\xF0\x80\x80\xAF", 0xFFFD, 1},      // overlong
      {"\xED\xA0\x80", 0xFFFD, 1},          // a surrogate, U+D800
      {"\xED\xBF\xBF", 0xFFFD, 1},          // a surrogate, U+DFFF
      {"\xF4\x90\x80\x80", 0xFFFD, 1},      // U+110000
      {"\xF5\x80\x80\x80", 0xFFFD, 1},      // lead bytes F5-FF
      {"\xF8\x88\x80\x80\x80", 0xFFFD, 1},  // a five-byte form
      {"\xFF", 0xFFFD, 1},
      {"\xE2\x82", 0xFFFD, 2},  // cut short
      {"\x80", 0xFFFD, 1},      // a continuation byte alone
  };
  for (const auto& c : cases) {
    std::string_view text = c.bytes;
    EXPECT_EQ(next_code_point(text), c.first) << printable(c.bytes);
    EXPECT_EQ(c.bytes.size() - text.size(), c.taken) << printable(c.bytes);
  }
}

}  // namespace
}  // namespace sg::host
