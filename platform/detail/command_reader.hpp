// The reader shared by the drawing and music macro languages: command letters, counts and "X"
// references to text variables, read one character at a time across nested strings.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace sg::platform {
struct Platform;
}

namespace sg::platform::detail {

// The kind byte that starts a text reference (see text_reference in draw_macro.hpp).
constexpr char kTextReferenceKind = 3;

// How deeply "X" may nest before the reader gives up with "Out of memory"; a string that executes
// itself would otherwise never end.
constexpr std::size_t kMaxNesting = 32;

// Reads a command string the way both macro languages do:
// - characters are taken one at a time; blanks and ";" are skipped wherever they stand, also
//   between the digits of a count; lower-case letters are returned as upper case;
// - a command letter is returned by next_command(); the caller decides what it means and raises
//   "Illegal function call" for letters of no meaning to it;
// - when a string executed by "X" ends, reading goes on in the string that executed it.
// Faults are raised through raise_fault with the `where` given to the constructor.
class CommandReader {
 public:
  // `commands` and every string reached through references must outlive the reader.
  CommandReader(Platform& p, std::string_view commands, std::string_view where);

  // The next significant character (upper case), consumed; when the current string is used up
  // reading returns to the string that executed it. nullopt once the outermost string has ended.
  std::optional<char> next_command();

  // The next significant character of the current string (upper case), not consumed; nullopt at
  // the end of the current string (peeking never leaves the current string).
  std::optional<char> peek();

  // Consumes the next significant character of the current string if it is `c` (upper case for
  // letters). For a note's "#", "+", "-" or "." suffix, or the "," between two numbers.
  bool accept(char c);

  // Whether a count follows: false when the current string has ended or its next significant
  // character is a letter (then the count defaults and that letter is the next command). Any
  // other character starts a count, even one that holds no digit (such a count is 0).
  bool has_count();

  // Reads a count unconditionally: an optional "+" or "-", then up to 5 decimal digits (a sixth
  // is "Illegal function call"; no digit at all gives 0), taken modulo 65536 as a signed 16-bit
  // number. "=" followed by a variable reference instead: a text variable is "Type mismatch";
  // numeric variables cannot be referenced in this program, so any other kind, or fewer than
  // three characters, is "Illegal function call". The count ends at the first character that is
  // not a digit, which is left for the next read.
  int read_count();

  // has_count() ? read_count() : nullopt.
  std::optional<int> count();
  // The count, or `absent` when none follows.
  int count_or(int absent);
  // The count; "Illegal function call" when none follows.
  int required_count();
  // The count, which must lie in low..high; "Illegal function call" when none follows or it
  // lies outside.
  int required_count_in(int low, int high);

  // For "X": reads the three characters of a text reference (blanks and ";" before it are
  // skipped) and continues reading in the referenced variable's string. Fewer than three
  // characters left is "Illegal function call", a kind other than a text variable "Type
  // mismatch", an identity that names no registered variable "Illegal function call".
  void execute_reference();

  // Depth of nesting: 1 while reading the outermost string.
  std::size_t depth() const { return stack_.size(); }

  // Raises "Illegal function call" with this reader's `where` (for the caller's own checks).
  [[noreturn]] void fail_illegal() const;

 private:
  struct Level {
    std::string_view text;
    std::size_t position = 0;
  };

  // Skips blanks and ";" in the current string; true if a character remains there.
  bool skip_ignored();
  // Three raw characters after skipping ignored ones; nullopt (nothing consumed) when fewer left.
  std::optional<std::string_view> take_reference();

  Platform& p_;
  std::string_view where_;
  std::vector<Level> stack_;
};

}  // namespace sg::platform::detail
