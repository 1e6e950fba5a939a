// Graphics primitives on the 320x200 four-colour screen: lines and boxes, circles, fills, pixels,
// and sprite capture and exclusive-or placement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sg::platform {

struct Platform;

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// Runs a fill may hold waiting at once; more is "Out of memory". Each run takes 8 bytes, so the
// queue takes 32 KiB at most, many times what the game's fills need.
constexpr std::size_t kFillQueueCapacity = 4096;

struct GraphicsState {
  Point last_point{160, 100};  // stored before any clipping, may lie off the screen
  int colour = 3;              // the drawing colour, 0..3
  std::size_t fill_queue_capacity = kFillQueueCapacity;
  std::size_t fill_queue_peak = 0;  // the most runs any fill so far has held waiting
};

// An omitted colour: counts as 3.
constexpr int kDefaultColour = -1;

enum class LineForm { Line, FilledBox };

// start omitted: the line starts at last_point.
void draw_line(Platform& p, std::optional<Point> start, Point end, int colour = kDefaultColour,
               LineForm form = LineForm::Line);
void set_pixel(Platform& p, Point point, int colour = kDefaultColour);
void draw_circle(Platform& p, Point centre, int radius, int colour = kDefaultColour);
// Border omitted (-1): equals the paint colour.
void fill_area(Platform& p, Point start, int paint = kDefaultColour, int border = kDefaultColour);

// Sprite buffer: width in bits (2 per pixel) and height as 16-bit words, low byte first, then
// the rows, four pixels a byte, leftmost in the high bits, each row starting on a byte.
void capture_sprite(Platform& p, Point corner1, Point corner2, std::span<uint8_t> buffer);
void place_sprite(Platform& p, Point top_left, std::span<const uint8_t> buffer);

// Bytes a capture of a width x height rectangle needs: 4 + row size x height.
int sprite_bytes(int width, int height);

}  // namespace sg::platform
