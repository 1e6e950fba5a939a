// Headless scripts: parsing of the commands and of key names.
#include "host/recording/script.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>

#include "host/keys/keymap.hpp"
#include "machine/clock.hpp"
#include "machine/scan_codes.hpp"

namespace sg::host {
namespace {

// A whole number from 0 to kLargestScriptNumber.
bool parse_ms(const std::string& text, int64_t& out) {
  if (text.empty()) return false;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 ||
      value > kLargestScriptNumber) {
    return false;
  }
  out = value;
  return true;
}

bool all_digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

const std::string kRange = " from 0 to " + std::to_string(kLargestScriptNumber);

std::string trim(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The length of the well-formed UTF-8 character of two or more bytes that starts text, or 0.
size_t utf8_length(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  // The range the second byte must fall in keeps out overlong forms, surrogates and code
  // points past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  // U+0080 to U+009F are control codes too.
  if (lead == 0xC2 && byte(1) <= 0x9F) return 0;
  return length;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
    } else if (const size_t length = c >= 0x80 ? utf8_length(text.substr(i)) : 0; length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
    }
  }
  return out;
}

static const std::map<std::string, machine::Key>& named_keys() {
  using machine::extended;
  using machine::Scan;
  static const std::map<std::string, machine::Key> kNamed = {
      {"up", extended(Scan::Up)},
      {"down", extended(Scan::Down)},
      {"left", extended(Scan::Left)},
      {"right", extended(Scan::Right)},
      {"esc", machine::kEscKey},
      {"enter", machine::kEnterKey},
      {"backspace", machine::kBackspaceKey},
      {"tab", machine::kTabKey},
      {"space", machine::kSpaceKey},
      {"del", extended(Scan::Delete)},
      {"ins", extended(Scan::Insert)},
      {"home", extended(Scan::Home)},
      {"end", extended(Scan::End)},
      {"ctrl+c", {3, key_for_character('c').scan}},
      {"ctrl+end", extended(Scan::CtrlEnd)},
      {"ctrl+home", extended(Scan::CtrlHome)},
      {"ctrl+left", extended(Scan::CtrlLeft)},
      {"ctrl+right", extended(Scan::CtrlRight)},
      {"f1", {0, machine::code(Scan::F1, 0)}},
      {"f2", {0, machine::code(Scan::F1, 1)}},
      {"f3", {0, machine::code(Scan::F1, 2)}},
      {"f4", {0, machine::code(Scan::F1, 3)}},
      {"f5", {0, machine::code(Scan::F1, 4)}},
      {"f6", {0, machine::code(Scan::F1, 5)}},
      {"f7", {0, machine::code(Scan::F1, 6)}},
      {"f8", {0, machine::code(Scan::F1, 7)}},
      {"f9", {0, machine::code(Scan::F1, 8)}},
      {"f10", {0, machine::code(Scan::F1, 9)}},
  };
  return kNamed;
}

std::optional<machine::Key> key_by_name(const std::string& name) {
  if (name.size() == 1 && name[0] >= 0x21 && name[0] <= 0x7E) {
    return key_for_character(static_cast<unsigned char>(name[0]));
  }
  unsigned character = 0;
  unsigned scan = 0;
  char tail = 0;
  if (name.size() > 1 && name[0] == '#' &&
      std::sscanf(name.c_str(), "#%u,%u%c", &character, &scan, &tail) == 2 && character < 256 &&
      scan < 256) {
    return machine::Key{static_cast<uint8_t>(character), static_cast<uint8_t>(scan)};
  }
  const auto it = named_keys().find(name);
  if (it == named_keys().end()) return std::nullopt;
  return it->second;
}

std::string key_name(machine::Key key) {
  if (key.character >= 0x21 && key.character <= 0x7E && key_for_character(key.character) == key) {
    return std::string(1, static_cast<char>(key.character));
  }
  for (const auto& [name, named] : named_keys()) {
    if (named == key) return name;
  }
  char raw[16];
  std::snprintf(raw, sizeof raw, "#%u,%u", unsigned{key.character}, unsigned{key.scan});
  return raw;
}

bool parse_clock(const std::string& text, int& hours, int& minutes, int& seconds, int& hundredths) {
  int h = 0;
  int m = 0;
  int s = 0;
  int c = 0;
  char tail = 0;
  const int n = std::sscanf(text.c_str(), "%2d:%2d:%2d.%2d%c", &h, &m, &s, &c, &tail);
  if (n == 3 || n == 4) {
    if (text.size() != (n == 3 ? 8U : 11U)) return false;
    if (h > 23 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0 || c < 0) return false;
    hours = h;
    minutes = m;
    seconds = s;
    hundredths = n == 4 ? c : 0;
    return true;
  }
  return false;
}

bool Lines::next(std::string_view& line) {
  if (at_ >= text_.size()) return false;
  if (number_ == 0 && text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;  // a byte-order mark
  const size_t end = std::min(text_.find('\n', at_), text_.size());
  line = text_.substr(at_, end - at_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  at_ = end + 1;
  ++number_;
  return true;
}

namespace {

// "reads N [MS]" and "waits N [MS]": a count, then a limit in milliseconds (600 s unless said).
// "" when they read, else why not.
std::string read_count_and_limit(const std::string& word, const std::string& arg,
                                 const char* counted, ScriptCommand& command) {
  command.ms = 600'000;
  const size_t blank = arg.find_first_of(" \t");
  if (!parse_ms(arg.substr(0, blank), command.count)) {
    return word + " needs a count of " + counted + kRange;
  }
  if (blank != std::string::npos && !parse_ms(trim(arg.substr(blank)), command.ms)) {
    return word + " takes a limit in milliseconds" + kRange;
  }
  return "";
}

// "until TEXT [MS]": the text, and an optional limit in milliseconds at the end (60 s unless said).
std::string read_until(const std::string& arg, ScriptCommand& command) {
  command.ms = 60'000;
  std::string text = arg;
  const size_t last = text.find_last_of(" \t");
  if (last != std::string::npos) {
    const std::string limit = text.substr(last + 1);
    if (all_digits(limit)) {
      if (!parse_ms(limit, command.ms)) return "until's limit is milliseconds" + kRange;
      text = trim(text.substr(0, last));
    }
  }
  if (text.empty()) return "until needs a text";
  command.text = text;
  return "";
}

// The command named by `word`, its arguments read into `command`: "" when they read, else why
// not. `rest` is the line after the word as written (for "type"), `arg` the same trimmed.
std::string read_command(const std::string& word, const std::string& rest, const std::string& arg,
                         ScriptCommand& command) {
  if (word == "wait") {
    command.op = ScriptOp::Wait;
    if (!parse_ms(arg, command.ms)) return "wait needs a number of milliseconds" + kRange;
  } else if (word == "key") {
    command.op = ScriptOp::Key;
    const auto key = key_by_name(arg);
    if (!key) return "unknown key name";
    command.keys.push_back(*key);
  } else if (word == "type") {
    command.op = ScriptOp::Type;
    if (rest.empty()) return "type needs a text";
    for (unsigned char c : rest) {
      if (c < 0x20 || c > 0x7E) return "type takes printable characters only";
      command.keys.push_back(key_for_character(c));
    }
  } else if (word == "until") {
    command.op = ScriptOp::Until;
    return read_until(arg, command);
  } else if (word == "shot" || word == "dump" || word == "text" || word == "state") {
    command.op = word == "shot"   ? ScriptOp::Shot
                 : word == "dump" ? ScriptOp::Dump
                 : word == "text" ? ScriptOp::Text
                                  : ScriptOp::State;
    if (arg.empty()) return word + " needs a file name";
    command.text = arg;
  } else if (word == "reads") {
    // A count of key reads and, like "end", a limit of milliseconds to make them in.
    command.op = ScriptOp::Reads;
    return read_count_and_limit(word, arg, "key reads", command);
  } else if (word == "waits") {
    // A count of the program's finished waits (for time, tones or a key) since it started:
    // where a recorded run was ended from outside, long after its last key read maybe.
    command.op = ScriptOp::Waits;
    return read_count_and_limit(word, arg, "waits", command);
  } else if (word == "clock") {
    command.op = ScriptOp::Clock;
    machine::TimeOfDay t;
    if (!parse_clock(arg, t.hours, t.minutes, t.seconds, t.hundredths)) {
      return "clock needs a time HH:MM:SS.hh";
    }
    command.clock_hundredths = machine::to_hundredths(t);
  } else if (word == "end") {
    // Holds the script until the program has ended, so that what follows sees the last screen.
    command.op = ScriptOp::End;
    command.ms = 600'000;
    if (!arg.empty() && !parse_ms(arg, command.ms)) {
      return "end takes a limit in milliseconds" + kRange;
    }
  } else if (word == "quit") {
    command.op = ScriptOp::Quit;
    if (!arg.empty()) return "quit takes nothing";
  } else {
    return "unknown command";
  }
  return "";
}

}  // namespace

LineRead parse_script_line(std::string_view source_line, int line_number, ScriptCommand& command,
                           std::string& error) {
  const std::string raw(source_line);
  const std::string line = trim(raw);
  if (line.empty() || line[0] == '#') return LineRead::Blank;
  command = ScriptCommand{};
  command.line = line_number;
  const size_t space = line.find_first_of(" \t");
  const std::string word = line.substr(0, space);
  // The rest of the line; for "type" exactly as written after one blank, blanks included.
  const std::string rest =
      space == std::string::npos ? "" : raw.substr(raw.find(word) + word.size() + 1);
  const std::string why = read_command(word, rest, trim(rest), command);
  if (why.empty()) return LineRead::Command;
  error = "line " + std::to_string(line_number) + ": " + why + ": " + printable(line);
  return LineRead::Bad;
}

std::optional<Script> parse_script(std::string_view source, std::string& error) {
  Script script;
  Lines lines(source);
  std::string_view line;
  ScriptCommand command;
  while (lines.next(line)) {
    switch (parse_script_line(line, lines.number(), command, error)) {
      case LineRead::Bad:
        return std::nullopt;
      case LineRead::Command:
        script.commands.push_back(std::move(command));
        break;
      case LineRead::Blank:
        break;
    }
  }
  return script;
}

}  // namespace sg::host
