// The keyboard: reading keys with and without waiting, discarding typed-ahead keys, and the
// typed-number prompt with its line editor.
#include "platform/keyboard.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "machine/key_buffer.hpp"
#include "machine/scan_codes.hpp"
#include "platform/fatal.hpp"
#include "platform/numbers.hpp"
#include "platform/platform.hpp"
#include "platform/screen.hpp"
#include "platform/sound.hpp"

namespace sg::platform {

namespace {

// Character codes the line editor acts on (the keys without one it knows by their scan codes).
constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kCtrlEnd = 5;
constexpr uint8_t kBackspace = machine::kBackspaceCharacter;
constexpr uint8_t kTab = machine::kTabCharacter;
constexpr uint8_t kEnter = machine::kEnterCharacter;
constexpr uint8_t kEnd = 14;
constexpr uint8_t kInsert = 18;
constexpr uint8_t kEsc = machine::kEscCharacter;
constexpr uint8_t kRight = 28;
constexpr uint8_t kLeft = 29;
constexpr uint8_t kDelete = 127;

constexpr size_t kEntryLimit = 255;

// The editor's actions; a key maps to exactly one.
enum class Action {
  Character,
  Enter,
  Backspace,
  Delete,
  Left,
  Right,
  End,
  DeleteToEnd,
  Restart,
  ToggleInsert,
  Tab,
  Break,
  Refuse
};

Action action_for(machine::Key key) {
  if (key.character == 0) {
    switch (static_cast<machine::Scan>(key.scan)) {
      case machine::Scan::Delete:
        return Action::Delete;
      case machine::Scan::Left:
        return Action::Left;
      case machine::Scan::Right:
        return Action::Right;
      case machine::Scan::End:
        return Action::End;
      case machine::Scan::CtrlEnd:
        return Action::DeleteToEnd;
      case machine::Scan::Insert:
        return Action::ToggleInsert;
      default:
        return Action::Refuse;  // Home, the arrows up and down, function keys, ...
    }
  }
  switch (key.character) {
    case kEnter:
      return Action::Enter;
    case kBackspace:
      return Action::Backspace;
    case kDelete:
      return Action::Delete;
    case kLeft:
      return Action::Left;
    case kRight:
      return Action::Right;
    case kEnd:
      return Action::End;
    case kCtrlEnd:
      return Action::DeleteToEnd;
    case kEsc:
      return Action::Restart;
    case kInsert:
      return Action::ToggleInsert;
    case kTab:
      return Action::Tab;
    case kCtrlC:
      return Action::Break;
    case 2:
    case 6:
    case 10:
    case 11:
    case 12:
    case 30:
    case 31:
      return Action::Refuse;
    default:
      return Action::Character;
  }
}

// Waits for the next key, letting the host sleep between polls.
machine::Key next_key(Platform& p) {
  p.host.poll_keys();
  for (;;) {
    if (const auto key = p.machine.keys.pop()) return *key;
    p.host.wait_for_input();
    p.host.poll_keys();
  }
}

void write_text(Platform& p, std::string_view text) {
  for (const char c : text) write_character(p, static_cast<uint8_t>(c));
}

struct Cell {
  int row = 0;
  int column = 0;
};

// The entry being edited and where each of its characters stands on the screen. Positions are
// learnt from the cursor as characters are written, so wrapping and scrolling follow the
// character rule whatever the width.
class LineEditor {
 public:
  explicit LineEditor(Platform& p) : p_(p) { cells_.push_back(cursor()); }

  // Returns the entry once Enter is pressed.
  std::string edit() {
    for (;;) {
      const machine::Key key = next_key(p_);
      switch (action_for(key)) {
        case Action::Character:
          if (!type(key.character)) refuse();
          break;
        case Action::Enter:
          return entry_;
        case Action::Backspace:
          if (pos_ > 0) erase_at(--pos_);
          break;
        case Action::Delete:
          if (pos_ < entry_.size()) erase_at(pos_);
          break;
        case Action::Left:
          if (pos_ > 0) move_to(--pos_);
          break;
        case Action::Right:
          if (pos_ < entry_.size()) move_to(++pos_);
          break;
        case Action::End:
          move_to(pos_ = entry_.size());
          break;
        case Action::DeleteToEnd:
          truncate_at(pos_);
          break;
        case Action::Restart:
          pos_ = 0;
          truncate_at(0);
          break;
        case Action::ToggleInsert:
          insert_ = !insert_;
          break;
        case Action::Tab:
          tab();
          break;
        case Action::Break:
          raise_fault(Fault::Break, "input_number");
        case Action::Refuse:
          refuse();
          break;
      }
    }
  }

 private:
  Cell cursor() const { return {p_.screen.row, p_.screen.column}; }

  void move_to(size_t index) {
    const Cell c = cells_[index];
    if (c.row < 1) return;  // scrolled off the top (an entry is too short to get there)
    if (c.row != p_.screen.row || c.column != p_.screen.column) locate(p_, c.row, c.column);
  }

  // Writes one character of the entry into its cell by the character rule.
  void put(size_t index, uint8_t code) {
    const Cell before = cells_[index];
    move_to(index);
    write_character(p_, code);
    const Cell after = cursor();
    // Writing in the last column ends the line; from row 24 or 25 that scrolls rows 1 to 24.
    if (before.column == p_.screen.width && after.row <= before.row) {
      for (Cell& c : cells_) {
        if (c.row <= 24) --c.row;
      }
    }
    if (index + 1 == cells_.size()) cells_.push_back(after);
  }

  // Redraws the entry from index on, then blanks the cells of characters it no longer has.
  void redraw_from(size_t index, size_t old_size) {
    for (size_t i = index; i < entry_.size(); ++i) put(i, static_cast<uint8_t>(entry_[i]));
    for (size_t i = entry_.size(); i < old_size; ++i) put(i, ' ');
    cells_.resize(entry_.size() + 1);
  }

  // A typed character over the one at the cursor, or pushed in before it; false when refused.
  bool type(uint8_t code) {
    if (entry_.size() >= kEntryLimit) return false;
    const char c = static_cast<char>(code);
    if (pos_ == entry_.size()) {
      entry_ += c;
    } else if (insert_) {
      entry_.insert(pos_, 1, c);
    } else {
      entry_[pos_] = c;
    }
    if (insert_) {
      redraw_from(pos_, entry_.size());
    } else {
      put(pos_, code);
    }
    move_to(++pos_);
    return true;
  }

  void erase_at(size_t index) {
    const size_t old_size = entry_.size();
    entry_.erase(index, 1);
    redraw_from(index, old_size);
    move_to(pos_);
  }

  void truncate_at(size_t index) {
    const size_t old_size = entry_.size();
    entry_.resize(index);
    redraw_from(index, old_size);
    move_to(pos_);
  }

  // Blanks up to the next screen column that is a multiple of 8 (at least one).
  void tab() {
    do {
      if (!type(' ')) {
        refuse();
        return;
      }
    } while ((p_.screen.column - 1) % 8 != 0);
  }

  void refuse() {
    sound_tone(p_, 1000, 1.0F);
    sound_tone(p_, 500, 1.0F);
  }

  Platform& p_;
  std::string entry_;
  std::vector<Cell> cells_;  // cells_[i] is where character i stands; one more for the end
  size_t pos_ = 0;
  bool insert_ = false;
};

// The value of an accepted entry; nullopt with *overflow set for a number out of range, and
// nullopt alone for anything that is not one number.
std::optional<int16_t> accept(std::string_view entry, bool& overflow) {
  overflow = false;
  const size_t first = entry.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  const size_t last = entry.find_last_not_of(' ');
  const std::string_view number = entry.substr(first, last - first + 1);
  const NumberReading reading = read_number(number);
  if (!reading.has_digits || reading.length != number.size()) return std::nullopt;
  const std::optional<int16_t> value = reading.overflow || !fits_single(reading.value)
                                           ? std::nullopt
                                           : round_to_int16(reading.value);
  if (!value) overflow = true;
  return value;
}

}  // namespace

std::string read_key(Platform& p) {
  p.host.poll_keys();
  const auto key = p.machine.keys.pop();
  if (!key) return "";
  if (key->character != 0) return std::string(1, static_cast<char>(key->character));
  return std::string{'\0', static_cast<char>(key->scan)};
}

std::string wait_key(Platform& p) {
  const KeyWaitScope waits(p, KeyWait::AnyKey);
  return std::string(1, static_cast<char>(next_key(p).character));
}

void await_key(Platform& p) {
  p.host.wait_for_input();
}

void flush_key_buffer(Platform& p) {
  p.host.poll_keys();
  p.machine.keys.flush();
}

int16_t input_number(Platform& p, std::string_view prompt, bool question_mark, bool line_end) {
  const KeyWaitScope waits(p, KeyWait::Number);
  const bool cursor_was_shown = p.screen.cursor_shown;
  for (;;) {
    write_text(p, prompt);
    if (question_mark) write_text(p, "? ");
    locate(p, {}, {}, 1);
    const std::string entry = LineEditor(p).edit();
    if (line_end) write_line_end(p);

    bool overflow = false;
    if (const auto value = accept(entry, overflow)) {
      locate(p, {}, {}, cursor_was_shown ? 1 : 0);
      return *value;
    }
    if (overflow) {
      write_text(p, "Overflow");
      write_line_end(p);
    }
    write_text(p, "?Redo from start");
    write_line_end(p);
  }
}

}  // namespace sg::platform
