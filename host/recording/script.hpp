// Headless scripts: one command a line, "#" starts a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/key_buffer.hpp"

namespace sg::host {

enum class ScriptOp {
  Wait,
  Key,
  Type,
  Until,
  Shot,
  Dump,
  Text,
  State,
  Quit,
  Reads,
  Clock,
  End,
  Waits
};

struct ScriptCommand {
  ScriptOp op = ScriptOp::Wait;
  int line = 0;                    // line number in the file, for messages
  int64_t ms = 0;                  // wait: how long; until, end, reads, waits: the limit
  int64_t count = 0;               // reads: how many key reads; waits: how many waits
  int64_t clock_hundredths = 0;    // clock: the time of day, in hundredths since midnight
  std::vector<machine::Key> keys;  // key and type
  std::string text;                // until: the awaited text; shot/dump/text/state: the file
};

struct Script {
  std::vector<ScriptCommand> commands;
};

// The largest number a script takes, of milliseconds or of key reads: past any game (11 days),
// and small enough that no arithmetic on it can overflow.
inline constexpr int64_t kLargestScriptNumber = 1'000'000'000;

// Parses a script; on a bad line returns nullopt with error naming the line.
std::optional<Script> parse_script(std::string_view source, std::string& error);

// The lines of a text one by one, without their "\n" or "\r\n"; a byte-order mark that opens
// the text is skipped (editors on some systems write one).
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool next(std::string_view& line);
  int number() const { return number_; }  // of the line last given, from 1

 private:
  std::string_view text_;
  size_t at_ = 0;
  int number_ = 0;
};

// One line of a script: a command, nothing (blank or a comment), or a bad line (error names it).
enum class LineRead { Command, Blank, Bad };
LineRead parse_script_line(std::string_view line, int line_number, ScriptCommand& command,
                           std::string& error);

// The key a script names: a single printable character, or up, down, left, right, esc, enter,
// backspace, tab, space, del, ins, home, end, ctrl+c, ctrl+end, ctrl+home, ctrl+left, ctrl+right,
// f1 to f10; or any key as "#CHARACTER,SCAN" in decimal.
std::optional<machine::Key> key_by_name(const std::string& name);
// The name key_by_name reads back as the same key.
std::string key_name(machine::Key key);

// Text from a script as a message may show it: each byte that is no printable character (a
// control code, or a byte of no well-formed UTF-8 character) written as \xNN.
std::string printable(std::string_view text);

// Parses HH:MM:SS.hh (the hundredths optional).
bool parse_clock(const std::string& text, int& hours, int& minutes, int& seconds, int& hundredths);

}  // namespace sg::host
