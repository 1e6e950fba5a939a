// The reader shared by the drawing and music macro languages.
#include "platform/detail/command_reader.hpp"

#include <cstdint>

#include "platform/fatal.hpp"
#include "platform/platform.hpp"

namespace sg::platform::detail {
namespace {

// Turns nested command strings into letters and signed 16-bit counts for the macro interpreters.
// The stack holds one text and position per open string, and reading happens only in the top one.
// next_command leaves a finished string for the one below it, while peek, accept and the count
// methods stop at its end, so a count never runs on into the string that executed it.
// execute_reference pushes a variable's text, and the following reads continue there.
bool is_ignored(char c) {
  return c == ' ' || c == ';';
}
bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Five digits reach 99999 at most, so the sum in read_count cannot overflow 32 bits. Leading zeros
// use up digits too: "000001" is refused.
constexpr int kMaxCountDigits = 5;

}  // namespace

CommandReader::CommandReader(Platform& p, std::string_view commands, std::string_view where)
    : p_(p), where_(where) {
  stack_.push_back({commands, 0});
}

void CommandReader::fail_illegal() const {
  raise_fault(Fault::IllegalFunctionCall, where_);
}

bool CommandReader::skip_ignored() {
  Level& level = stack_.back();
  while (level.position < level.text.size() && is_ignored(level.text[level.position])) {
    ++level.position;
  }
  return level.position < level.text.size();
}

std::optional<char> CommandReader::next_command() {
  while (!stack_.empty()) {
    if (skip_ignored()) {
      Level& level = stack_.back();
      return upper(level.text[level.position++]);
    }
    if (stack_.size() == 1) return std::nullopt;  // the outermost string stays for peeks
    stack_.pop_back();
  }
  return std::nullopt;
}

std::optional<char> CommandReader::peek() {
  if (!skip_ignored()) return std::nullopt;
  const Level& level = stack_.back();
  return upper(level.text[level.position]);
}

bool CommandReader::accept(char c) {
  const std::optional<char> next = peek();
  if (!next || *next != upper(c)) return false;
  ++stack_.back().position;
  return true;
}

bool CommandReader::has_count() {
  const std::optional<char> next = peek();
  return next && !is_letter(*next);
}

int CommandReader::read_count() {
  if (accept('=')) {
    const std::optional<std::string_view> reference = take_reference();
    if (!reference) fail_illegal();
    // Both outcomes are faults; the kind byte only decides which one is raised.
    if ((*reference)[0] == kTextReferenceKind) raise_fault(Fault::TypeMismatch, where_);
    fail_illegal();
  }
  bool negative = false;
  if (accept('-')) {
    negative = true;
  } else {
    accept('+');
  }
  uint32_t value = 0;
  int digits = 0;
  for (;;) {
    // peek skips blanks and ";", so "1 2;3" reads as 123.
    const std::optional<char> next = peek();
    if (!next || !is_digit(*next)) break;
    if (++digits > kMaxCountDigits) fail_illegal();
    value = value * 10 + static_cast<uint32_t>(*next - '0');
    ++stack_.back().position;
  }
  // Wraps like a 16-bit register: 40000 becomes -25536, and -40000 becomes 25536.
  if (negative) value = 0u - value;
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
}

std::optional<int> CommandReader::count() {
  if (!has_count()) return std::nullopt;
  return read_count();
}

int CommandReader::count_or(int absent) {
  const std::optional<int> value = count();
  return value ? *value : absent;
}

int CommandReader::required_count() {
  const std::optional<int> value = count();
  if (!value) fail_illegal();
  return *value;
}

int CommandReader::required_count_in(int low, int high) {
  const int value = required_count();
  if (value < low || value > high) fail_illegal();
  return value;
}

std::optional<std::string_view> CommandReader::take_reference() {
  if (!skip_ignored()) return std::nullopt;
  Level& level = stack_.back();
  if (level.text.size() - level.position < 3) return std::nullopt;
  // Taken raw rather than through peek, because an identity byte may happen to equal a blank, ";"
  // or a lower-case letter and must arrive unchanged.
  const std::string_view reference = level.text.substr(level.position, 3);
  level.position += 3;
  return reference;
}

void CommandReader::execute_reference() {
  const std::optional<std::string_view> reference = take_reference();
  if (!reference) fail_illegal();
  if ((*reference)[0] != kTextReferenceKind) raise_fault(Fault::TypeMismatch, where_);
  // The casts to uint8_t stop bytes from 128 up being sign-extended where char is signed. Bytes 2
  // and 1 give identity 258.
  const auto identity = static_cast<std::size_t>(static_cast<uint8_t>((*reference)[1]) |
                                                 (static_cast<uint8_t>((*reference)[2]) << 8));
  // The variable is looked up now, so the text read is the one it holds when the command runs.
  // Nothing assigns a variable while a command string runs, so the text stays put until then.
  const std::vector<std::string>& values = p_.texts.values;
  if (identity >= values.size()) fail_illegal();
  // The outermost string counts as a level, so 31 executed strings can be open at once. One that
  // ends in "X" keeps its level until next_command pops it.
  if (stack_.size() >= kMaxNesting) raise_fault(Fault::OutOfMemory, where_);
  stack_.push_back({values[identity], 0});
}

}  // namespace sg::platform::detail
