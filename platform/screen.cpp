// The text screen: adapter modes, the text grid and its cursor, colours, texts and numbers, the key
// line, the adapter bits and the orderly end of the program.
#include "platform/screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "machine/font.hpp"
#include "platform/detail/decimal.hpp"
#include "platform/fatal.hpp"
#include "platform/platform.hpp"
#include "platform/sound.hpp"

namespace sg::platform {
namespace {

using machine::AdapterMode;

constexpr int kScrollRows = 24;  // rows 1..24 scroll; row 25 never moves
constexpr int kKeyLineRow = 25;
constexpr uint8_t kGlyphColour = 3;  // text on the graphics screen
constexpr int kTabStop = 8;
constexpr int kMaxSignificantDigits = 7;
// The bell: a short tone (the game itself never writes code 7).
constexpr int kBellHz = 800;
constexpr float kBellTicks = 4.0F;

[[noreturn]] void illegal(std::string_view where) {
  raise_fault(Fault::IllegalFunctionCall, where);
}

bool fits_byte(const Arg& a) {
  return !a || (*a >= 0 && *a <= 255);
}

bool in_range(const Arg& a, int low, int high) {
  return !a || (*a >= low && *a <= high);
}

bool graphics(const Platform& p) {
  return p.screen.mode == 1;
}

bool monochrome_selected(const Platform& p) {
  return (p.machine.equipment & machine::kEquipmentDisplayMask) == machine::kEquipmentDisplayMask;
}

// The text mode a mode change gives at this width and burst on the adapter the equipment byte
// names.
AdapterMode text_mode_for(const Platform& p, int width, int burst) {
  if (monochrome_selected(p)) return AdapterMode::Mono80;
  if (width == 40) return burst != 0 ? AdapterMode::Text40 : AdapterMode::Text40Grey;
  return burst != 0 ? AdapterMode::Text80 : AdapterMode::Text80Grey;
}

// The burst sense of the graphics mode is the reverse of the text modes'.
AdapterMode graphics_mode_for(int burst) {
  return burst != 0 ? AdapterMode::Graphics320Grey : AdapterMode::Graphics320;
}

void recompute_attribute(ScreenState& s) {
  const int blink = s.foreground >= 16 ? 0x80 : 0;
  s.attribute = static_cast<uint8_t>(blink | ((s.background % 8) << 4) | (s.foreground % 16));
}

// Copies the cursor and colours of screen_state into the adapter and marks the picture changed.
void sync_video(Platform& p) {
  const ScreenState& s = p.screen;
  machine::Video& v = p.machine.video;
  v.cursor_row = static_cast<uint8_t>(s.row - 1);
  v.cursor_column = static_cast<uint8_t>(s.column - 1);
  v.cursor_shown = s.cursor_shown && !graphics(p);
  v.cursor_start = static_cast<uint8_t>(s.cursor_start);
  v.cursor_stop = static_cast<uint8_t>(s.cursor_stop);
  v.border = static_cast<uint8_t>(s.border);
  v.graphics_background = static_cast<uint8_t>(s.graphics_background);
  v.bright = s.bright;
  v.palette = static_cast<uint8_t>(s.palette);
  v.touch();
}

// Puts a character into the cell at row, column (1-based) without moving the cursor. On the
// graphics screen the glyph replaces the whole 8x8 cell.
void put_cell(Platform& p, int row, int column, uint8_t code) {
  machine::Video& v = p.machine.video;
  v.cell(row - 1, column - 1) = machine::TextCell{code, p.screen.attribute};
  if (!graphics(p)) return;
  const auto& glyph = machine::kFont[code];
  const int x0 = (column - 1) * 8;
  const int y0 = (row - 1) * 8;
  for (int y = 0; y < 8; ++y) {
    const uint8_t bits = glyph[static_cast<std::size_t>(y)];
    for (int x = 0; x < 8; ++x) {
      v.pixel(x0 + x, y0 + y) = (bits & (0x80 >> x)) != 0 ? kGlyphColour : 0;
    }
  }
}

// Blanks a whole row in the text attribute (pixel colour 0 on the graphics screen).
void blank_row(Platform& p, int row) {
  machine::Video& v = p.machine.video;
  for (int column = 0; column < machine::kMaxColumns; ++column) {
    v.cell(row - 1, column) = machine::TextCell{' ', p.screen.attribute};
  }
  if (graphics(p)) {
    const auto first = v.pixels.begin() + (row - 1) * 8 * machine::kGraphicsWidth;
    std::fill(first, first + 8 * machine::kGraphicsWidth, uint8_t{0});
  }
}

void blank_all(Platform& p) {
  for (int row = 1; row <= machine::kTextRows; ++row) blank_row(p, row);
  if (graphics(p)) p.machine.video.pixels.fill(0);
}

// Rows 1 to 24 move up by one; row 24 becomes blank; row 25 stays.
void scroll_up(Platform& p) {
  machine::Video& v = p.machine.video;
  constexpr auto kRowCells = machine::kMaxColumns;
  std::copy(v.cells.begin() + kRowCells, v.cells.begin() + kRowCells * kScrollRows,
            v.cells.begin());
  if (graphics(p)) {
    constexpr auto kCellRowPixels = machine::kGraphicsWidth * 8;
    std::copy(v.pixels.begin() + kCellRowPixels, v.pixels.begin() + kCellRowPixels * kScrollRows,
              v.pixels.begin());
  }
  blank_row(p, kScrollRows);
}

// The key line shows each function key's number followed by its text; the texts are all empty.
void draw_key_line(Platform& p) {
  if (!p.screen.key_line) return;
  blank_row(p, kKeyLineRow);
  const int keys = p.screen.width / kTabStop;
  for (int key = 1; key <= keys; ++key) {
    const std::string number = std::to_string(key);
    for (std::size_t i = 0; i < number.size(); ++i) {
      put_cell(p, kKeyLineRow, (key - 1) * kTabStop + 1 + static_cast<int>(i),
               static_cast<uint8_t>(number[i]));
    }
  }
}

void home_cursor(Platform& p) {
  p.screen.row = 1;
  p.screen.column = 1;
}

// A change of adapter mode: colours 7 on 0 with border 0, a cleared screen, the pen at the centre.
void enter_mode(Platform& p, AdapterMode mode) {
  ScreenState& s = p.screen;
  s.foreground = 7;
  s.background = 0;
  s.border = 0;
  s.graphics_background = 0;
  s.bright = false;
  recompute_attribute(s);
  machine::switch_mode(p.machine.video, mode);
  s.mode = machine::is_graphics(mode) ? 1 : 0;
  s.width = machine::columns_of(mode);
  p.graphics.last_point = Point{160, 100};
  draw_key_line(p);
  home_cursor(p);
  sync_video(p);
}

void burst_from(ScreenState& s, AdapterMode mode) {
  s.burst = (mode == AdapterMode::Text40Grey || mode == AdapterMode::Text80Grey) ? 0 : 1;
}

// Back to the text mode found at program start, as a mode change would do it.
void return_to_start_mode(Platform& p) {
  burst_from(p.screen, p.screen.mode_at_start);
  enter_mode(p, p.screen.mode_at_start);
}

void advance_column(Platform& p) {
  if (++p.screen.column > p.screen.width) write_line_end(p);
}

void bell(Platform& p) {
  sound_tone(p, kBellHz, kBellTicks);
}

// Writes an item's characters as print_text does: a line end first when it does not fit the rest of
// the row, then each character (tab stops only here), then the line end if asked.
void print_item(Platform& p, std::string_view chars, bool line_end) {
  const int columns_left = p.screen.width - p.screen.column + 1;
  if (p.screen.column != 1 && static_cast<int>(chars.size()) > columns_left) write_line_end(p);
  for (const char ch : chars) {
    const auto code = static_cast<uint8_t>(ch);
    if (code == 9) {
      do {
        write_character(p, ' ');
      } while ((p.screen.column - 1) % kTabStop != 0);
    } else {
      write_character(p, code);
    }
  }
  if (line_end) write_line_end(p);
}

// The steps shared by end_program and report_fatal once their texts are written.
void finish_program(Platform& p, bool restore_mode) {
  ScreenState& s = p.screen;
  if (p.machine.equipment != s.equipment_at_start) {
    p.machine.equipment = s.equipment_at_start;
    return_to_start_mode(p);
  } else if (restore_mode && p.machine.video.mode != s.mode_at_start) {
    return_to_start_mode(p);
  }
  stop_sound(p);
  s.cursor_shown = true;
  s.cursor_start = 6;
  s.cursor_stop = 7;
  hide_key_line(p);
  sync_video(p);
  p.host.program_ended();
}

}  // namespace

void start_screen(Platform& p) {
  const AdapterMode found = p.machine.video.mode;
  AdapterMode text = found;
  if (found == AdapterMode::Graphics320) text = AdapterMode::Text40;
  if (found == AdapterMode::Graphics320Grey) text = AdapterMode::Text40Grey;
  p.screen = ScreenState{};
  p.screen.equipment_at_start = p.machine.equipment;
  p.screen.mode_at_start = text;
  burst_from(p.screen, text);
  enter_mode(p, text);
}

void clear_screen(Platform& p) {
  blank_all(p);
  p.graphics.last_point = Point{160, 100};
  draw_key_line(p);
  home_cursor(p);
  sync_video(p);
}

void set_screen_mode(Platform& p, Arg mode, Arg burst, Arg active_page, Arg visible_page) {
  constexpr const char* kWhere = "set_screen_mode";
  if (!fits_byte(mode) || !fits_byte(burst) || !fits_byte(active_page) ||
      !fits_byte(visible_page)) {
    illegal(kWhere);
  }
  // Only the text modes and the 320x200 graphics mode exist here, and only page 0.
  if (!in_range(mode, 0, 1) || !in_range(active_page, 0, 0) || !in_range(visible_page, 0, 0)) {
    illegal(kWhere);
  }
  ScreenState& s = p.screen;
  const int new_mode = mode.value_or(s.mode);
  s.burst = burst.value_or(s.burst);
  const AdapterMode target =
      new_mode == 0 ? text_mode_for(p, s.width, s.burst) : graphics_mode_for(s.burst);
  if (target == p.machine.video.mode) return;
  enter_mode(p, target);
}

void set_width(Platform& p, int columns) {
  if (columns != 40 && columns != 80) illegal("set_width");
  ScreenState& s = p.screen;
  if (columns == s.width) return;
  // The 640x200 mode that 80 columns would give on the graphics screen does not exist here.
  if (graphics(p)) illegal("set_width");
  const AdapterMode target = text_mode_for(p, columns, s.burst);
  if (target == p.machine.video.mode) return;  // the monochrome adapter has 80 columns only
  machine::switch_mode(p.machine.video, target);
  s.width = machine::columns_of(target);
  blank_all(p);  // in the text attribute: the colours stay
  draw_key_line(p);
  home_cursor(p);
  sync_video(p);
}

void set_colour(Platform& p, Arg first, Arg second, Arg third) {
  constexpr const char* kWhere = "set_colour";
  if (!fits_byte(first) || !fits_byte(second) || !fits_byte(third)) illegal(kWhere);
  ScreenState& s = p.screen;
  if (graphics(p)) {
    if (first) {
      s.graphics_background = *first % 16;
      s.bright = *first >= 8;
    }
    if (second) s.palette = *second & 1;
  } else {
    if (!in_range(first, 0, 31) || !in_range(second, 0, 15) || !in_range(third, 0, 15)) {
      illegal(kWhere);
    }
    s.foreground = first.value_or(s.foreground);
    s.background = second.value_or(s.background);
    s.border = third.value_or(s.border);
    recompute_attribute(s);
  }
  sync_video(p);
}

void locate(Platform& p, Arg row, Arg column, Arg cursor, Arg start, Arg stop) {
  constexpr const char* kWhere = "locate";
  ScreenState& s = p.screen;
  if (!fits_byte(row) || !fits_byte(column) || !fits_byte(cursor) || !fits_byte(start) ||
      !fits_byte(stop)) {
    illegal(kWhere);
  }
  const int last_row = s.key_line ? kKeyLineRow - 1 : kKeyLineRow;
  if (!in_range(row, 1, last_row) || !in_range(column, 1, s.width) || !in_range(start, 0, 31) ||
      !in_range(stop, 0, 31)) {
    illegal(kWhere);
  }
  // Given exactly four positions, the block is one scan line high.
  if (start && !stop) stop = start;
  s.row = row.value_or(s.row);
  s.column = column.value_or(s.column);
  if (cursor) s.cursor_shown = *cursor != 0;
  s.cursor_start = start.value_or(s.cursor_start);
  s.cursor_stop = stop.value_or(s.cursor_stop);
  sync_video(p);
}

void print_text(Platform& p, std::string_view text, bool line_end) {
  print_item(p, text, line_end);
}

void print_integer(Platform& p, int16_t value, bool line_end) {
  print_item(p, format_integer(value), line_end);
}

void print_number(Platform& p, float value, bool line_end) {
  print_item(p, format_number(value), line_end);
}

std::string format_integer(int16_t value) {
  // Digits worked out here, like the reals', so no C library formatting is involved.
  int magnitude = std::abs(int{value});
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return (value < 0 ? "-" : " ") + digits + ' ';
}

std::string format_number(float value) {
  // Infinities and NaN never reach here (numbers are checked); show the largest value rather than
  // garbage should one slip through.
  if (!std::isfinite(value)) {
    value = std::signbit(value) ? -std::numeric_limits<float>::max()
                                : std::numeric_limits<float>::max();
  }
  if (value == 0.0F) return " 0 ";
  std::string out = value < 0.0F ? "-" : " ";

  const detail::Decimal rounded = detail::round_significant(value, kMaxSignificantDigits);
  const std::string& digits = rounded.digits;
  const int n = static_cast<int>(digits.size());
  const int m = rounded.point;  // digits before the decimal point
  if (n - m <= kMaxSignificantDigits && m <= kMaxSignificantDigits) {
    if (m >= 1) {
      if (m >= n) {
        out += digits;
        out.append(static_cast<std::size_t>(m - n), '0');
      } else {
        out += digits.substr(0, static_cast<std::size_t>(m));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(m));
      }
    } else {
      out += '.';
      out.append(static_cast<std::size_t>(-m), '0');
      out += digits;
    }
  } else {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out += digits.substr(1);
    }
    const int power = std::abs(m - 1);  // at most 45 for a single-precision value
    out += 'E';
    out += m - 1 < 0 ? '-' : '+';
    out += static_cast<char>('0' + power / 10);
    out += static_cast<char>('0' + power % 10);
  }
  out += ' ';
  return out;
}

void write_character(Platform& p, uint8_t code) {
  ScreenState& s = p.screen;
  switch (code) {
    case 7:
      bell(p);
      return;
    case 10:
    case 13:
      write_line_end(p);
      return;
    case 12:
      clear_screen(p);
      return;
    case 28:
      advance_column(p);
      break;
    case 29:
      if (s.column > 1) {
        --s.column;
      } else if (s.row > 1) {
        --s.row;
        s.column = s.width;
      }
      break;
    default:
      put_cell(p, s.row, s.column, code);
      advance_column(p);
      break;
  }
  sync_video(p);
}

void write_line_end(Platform& p) {
  ScreenState& s = p.screen;
  s.column = 1;
  if (s.row >= kScrollRows) {
    scroll_up(p);
    s.row = kScrollRows;
  } else {
    ++s.row;
  }
  sync_video(p);
}

void hide_key_line(Platform& p) {
  if (!p.screen.key_line) return;
  p.screen.key_line = false;
  blank_row(p, kKeyLineRow);
  sync_video(p);
}

void set_adapter_bits(Platform& p, int display) {
  if (display < 0 || display > 3) illegal("set_adapter_bits");
  const auto others = static_cast<uint8_t>(p.machine.equipment & ~machine::kEquipmentDisplayMask);
  p.machine.equipment = static_cast<uint8_t>(others | (display << 4));
}

void end_program(Platform& p) {
  write_line_end(p);
  finish_program(p, true);
}

void report_fatal(Platform& p, const FatalError& error) {
  write_line_end(p);
  std::string message = fault_message(error.fault);
  if (error.fault != Fault::Break && !error.where.empty()) message += " in " + error.where;
  print_text(p, message, false);
  write_line_end(p);
  finish_program(p, false);
}

}  // namespace sg::platform
