// The stand-in colour graphics adapter: its mode, text cells, pixels, colours and cursor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sg::machine {

constexpr int kTextRows = 25;
constexpr int kMaxColumns = 80;
constexpr int kGraphicsWidth = 320;
constexpr int kGraphicsHeight = 200;

// The adapter modes the program can be in. The numbers are those of the old firmware's mode
// setting, so that "the same mode" comparisons read naturally.
enum class AdapterMode : uint8_t {
  Text40Grey = 0,
  Text40 = 1,
  Text80Grey = 2,
  Text80 = 3,
  Graphics320 = 4,
  Graphics320Grey = 5,
  Mono80 = 7,
};

inline bool is_graphics(AdapterMode mode) {
  return mode == AdapterMode::Graphics320 || mode == AdapterMode::Graphics320Grey;
}
int columns_of(AdapterMode mode);

// One cell of the text grid: an 8-bit character code and its attribute
// (bit 7 blink, bits 4-6 background, bits 0-3 foreground).
struct TextCell {
  uint8_t character = ' ';
  uint8_t attribute = 7;
  bool operator==(const TextCell&) const = default;
};

struct Video {
  AdapterMode mode = AdapterMode::Text80;
  // The text grid, row-major with kMaxColumns cells a row whatever the width. In the graphics
  // mode it still records the character last written into each 8x8 cell (for dumps and tests).
  std::array<TextCell, kTextRows * kMaxColumns> cells{};
  // Graphics pixels, colour numbers 0 to 3, row-major.
  std::array<uint8_t, kGraphicsWidth * kGraphicsHeight> pixels{};
  uint8_t graphics_background = 0;  // 0..15, shown for pixel colour 0
  bool bright = false;              // bright set of the palette colours
  uint8_t palette = 0;              // 0 green/red/brown, 1 cyan/magenta/white
  uint8_t border = 0;               // text-mode border colour
  bool cursor_shown = false;
  uint8_t cursor_row = 0;  // 0-based
  uint8_t cursor_column = 0;
  uint8_t cursor_start = 6;
  uint8_t cursor_stop = 7;
  // Bumped by every change that can alter the picture; hosts present a frame when it moves.
  uint64_t revision = 0;

  TextCell& cell(int row0, int column0) {
    return cells[static_cast<std::size_t>(row0 * kMaxColumns + column0)];
  }
  const TextCell& cell(int row0, int column0) const {
    return cells[static_cast<std::size_t>(row0 * kMaxColumns + column0)];
  }
  uint8_t& pixel(int x, int y) { return pixels[static_cast<std::size_t>(y * kGraphicsWidth + x)]; }
  uint8_t pixel(int x, int y) const {
    return pixels[static_cast<std::size_t>(y * kGraphicsWidth + x)];
  }
  void touch() { ++revision; }
};

// Switches the adapter to a mode: text cells blank in attribute 7, all pixels 0.
void switch_mode(Video& video, AdapterMode mode);

}  // namespace sg::machine
