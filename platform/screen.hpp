// The text screen: mode, text grid and cursor, colours, texts and numbers, the key line, the
// adapter bits and the end of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/video.hpp"

namespace sg::platform {

struct Platform;
struct FatalError;

// An argument that may be omitted: an omitted one keeps the current setting of its position.
using Arg = std::optional<int>;

struct ScreenState {
  int mode = 0;    // 0 text, 1 graphics 320x200
  int burst = 0;   // colour-burst argument last given
  int width = 80;  // text columns; 40 in the graphics mode
  int row = 1;     // cursor row 1..25
  int column = 1;  // cursor column 1..width
  bool cursor_shown = false;
  int cursor_start = 6;
  int cursor_stop = 7;
  int foreground = 7;  // 0..31, 16..31 blinking
  int background = 0;  // 0..15
  int border = 0;
  uint8_t attribute = 7;
  // The graphics mode's colours: pixel colour 0 shows graphics_background; bright picks the
  // bright set of the palette colours.
  int graphics_background = 0;  // 0..15
  bool bright = false;
  int palette = 0;  // 0 or 1
  bool key_line = false;
  // Found at program start, put back by end_program.
  uint8_t equipment_at_start = 0;
  machine::AdapterMode mode_at_start = machine::AdapterMode::Text80;
  bool operator==(const ScreenState&) const = default;
};

// The program-start state: the text mode in use before (a graphics mode replaced by the text mode
// of its width), cleared, cursor hidden, key line off, colours 7 on 0; saves the equipment byte.
void start_screen(Platform& p);

void clear_screen(Platform& p);
// The pages exist as positions only: this system shows page 0 and refuses any other.
void set_screen_mode(Platform& p, Arg mode, Arg burst = {}, Arg active_page = {},
                     Arg visible_page = {});
void set_width(Platform& p, int columns);
void set_colour(Platform& p, Arg first, Arg second = {}, Arg third = {});
void locate(Platform& p, Arg row, Arg column = {}, Arg cursor = {}, Arg start = {}, Arg stop = {});

// print_text for its three kinds of item: a text, a 16-bit integer, a single-precision number.
void print_text(Platform& p, std::string_view text, bool line_end);
void print_integer(Platform& p, int16_t value, bool line_end);
void print_number(Platform& p, float value, bool line_end);

// The number formats of print_text: sign character (blank or "-"), digits, one trailing blank.
std::string format_integer(int16_t value);
std::string format_number(float value);

// The character rule: puts one character code at the cursor (control codes act).
void write_character(Platform& p, uint8_t code);
// Moves the cursor to column 1 of the next row, scrolling rows 1 to 24 when needed.
void write_line_end(Platform& p);

void hide_key_line(Platform& p);
void set_adapter_bits(Platform& p, int display);

// Writes a line end, puts the display back as it was found, stops all sound, shows the cursor
// and tells the host that the program has ended. Returns to its caller, which returns to main.
void end_program(Platform& p);

// Writes the fault's message on a new line (and where it happened) and ends as end_program does,
// except that the display mode is left alone unless the adapter bits changed.
void report_fatal(Platform& p, const FatalError& error);

}  // namespace sg::platform
