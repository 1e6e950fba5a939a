// Graphics primitives on the 320x200 four-colour screen.
#include "platform/graphics.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "machine/video.hpp"
#include "platform/detail/raster.hpp"
#include "platform/fatal.hpp"
#include "platform/platform.hpp"

namespace sg::platform {
namespace {

using machine::kGraphicsHeight;
using machine::kGraphicsWidth;

// Draws lines, boxes, pixels, circles, fills and sprites into the adapter's pixels, and reads
// sprites back. Each service checks the mode first, and colours are resolved before any state
// changes. The services then record the last point and, where they take one, the colour in the
// Platform; draw_line starts from that point when given no start, and the drawing macros share
// both. Sprites travel through a byte buffer written by capture_sprite and read by place_sprite.
constexpr int kMaxX = kGraphicsWidth - 1;
constexpr int kMaxY = kGraphicsHeight - 1;
// The width in bits, then the height in rows, each 16 bits with the low byte first.
constexpr int kSpriteHeaderBytes = 4;

bool on_screen(int x, int y) {
  return x >= 0 && x <= kMaxX && y >= 0 && y <= kMaxY;
}

// Division rounding towards minus infinity, for the circle's halving and aspect scaling.
int floor_div(int numerator, int denominator) {
  const int quotient = numerator / denominator;
  // C++ division truncates towards zero, so an inexact negative quotient is one too high: -3 / 2
  // gives -1 and is lowered to -2.
  return (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) ? quotient - 1
                                                                                : quotient;
}

// The vertical offset that makes a circle look round on the 320x200 screen.
int aspect_scaled(int v) {
  // Adding 128, half the divisor, rounds to the nearest row: 100 becomes 83.
  return floor_div(213 * v + 128, 256);
}

int row_bytes(int width_bits) {
  // Rounds up to whole bytes: 5 pixels are 10 bits and take 2 bytes.
  return (width_bits + 7) / 8;
}

// Runs of a flood fill waiting to be followed, first in, first out, in a fixed-size ring.
struct FillRun {
  // A queued run is already painted, with left and right both inclusive; what remains is to look
  // at the row y + direction.
  int16_t y = 0;
  int16_t left = 0;
  int16_t right = 0;
  int8_t direction = 0;  // -1 up, +1 down
};

class FillQueue {
 public:
  // At least one slot, since the ring positions are taken modulo the size.
  explicit FillQueue(std::size_t capacity) : runs_(std::max<std::size_t>(capacity, 1)) {}
  bool empty() const { return count_ == 0; }
  void push(const FillRun& run) {
    if (count_ == runs_.size()) raise_fault(Fault::OutOfMemory, "fill_area");
    // With 4 slots, head 3 and 2 runs waiting, the new run goes into slot (3 + 2) % 4 = 1.
    runs_[(head_ + count_) % runs_.size()] = run;
    ++count_;
    peak_ = std::max(peak_, count_);
  }
  FillRun pop() {
    // The queue must not be empty; fill_area tests empty() before each call.
    const FillRun run = runs_[head_];
    head_ = (head_ + 1) % runs_.size();
    --count_;
    return run;
  }
  std::size_t peak() const { return peak_; }

 private:
  std::vector<FillRun> runs_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::size_t peak_ = 0;
};

}  // namespace

namespace detail {

Point clamp_to_screen(Point point) {
  return {std::clamp(point.x, 0, kMaxX), std::clamp(point.y, 0, kMaxY)};
}

void plot_line(machine::Video& video, Point start, Point end, int colour) {
  // The slope is taken from the clamped ends, so a line leaving the screen bends towards the
  // nearest edge point instead of being cut where it crosses the edge.
  const Point a = clamp_to_screen(start);
  const Point b = clamp_to_screen(end);
  const int dx = std::abs(b.x - a.x);
  const int dy = std::abs(b.y - a.y);
  const int step_x = b.x >= a.x ? 1 : -1;
  const int step_y = b.y >= a.y ? 1 : -1;
  const bool y_major = dy >= dx;
  const int major = y_major ? dy : dx;
  const int minor = y_major ? dx : dy;
  const auto value = static_cast<uint8_t>(colour);
  int x = a.x;
  int y = a.y;
  // Starting at half spreads the minor steps evenly: 4 across and 2 down visits rows 0, 1, 1, 2,
  // 2. Swapping the ends can pick other pixels, so their order matters.
  int error = major / 2;
  // Counts major + 1 pixels, so both ends are drawn and a line of no length is one pixel.
  for (int k = 0; k <= major; ++k) {
    video.pixel(x, y) = value;
    error += minor;
    if (error >= major) {
      error -= major;
      if (y_major) {
        x += step_x;
      } else {
        y += step_y;
      }
    }
    if (y_major) {
      y += step_y;
    } else {
      x += step_x;
    }
  }
}

void require_graphics(const Platform& p, std::string_view where) {
  if (!machine::is_graphics(p.machine.video.mode)) raise_fault(Fault::IllegalFunctionCall, where);
}

int resolve_colour(int colour, std::string_view where) {
  if (colour == kDefaultColour) return 3;
  if (colour < 0 || colour > 3) raise_fault(Fault::IllegalFunctionCall, where);
  return colour;
}

}  // namespace detail

void draw_line(Platform& p, std::optional<Point> start, Point end, int colour, LineForm form) {
  detail::require_graphics(p, "draw_line");
  const int value = detail::resolve_colour(colour, "draw_line");
  machine::Video& video = p.machine.video;
  const detail::TouchOnExit touch(video);
  // Read before last_point is overwritten below, or an omitted start would become the end.
  const Point from = start.value_or(p.graphics.last_point);
  p.graphics.colour = value;
  p.graphics.last_point = end;
  if (form == LineForm::Line) {
    detail::plot_line(video, from, end, value);
    return;
  }
  const Point a = detail::clamp_to_screen(from);
  const Point b = detail::clamp_to_screen(end);
  // The box is filled, both corners included, in whichever order they come. One lying wholly
  // beyond an edge collapses onto that edge.
  for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y) {
    for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) {
      video.pixel(x, y) = static_cast<uint8_t>(value);
    }
  }
}

void set_pixel(Platform& p, Point point, int colour) {
  detail::require_graphics(p, "set_pixel");
  const int value = detail::resolve_colour(colour, "set_pixel");
  const detail::TouchOnExit touch(p.machine.video);
  p.graphics.colour = value;
  p.graphics.last_point = point;
  // A point off the screen is dropped rather than clamped, but it still becomes the last point.
  if (on_screen(point.x, point.y))
    p.machine.video.pixel(point.x, point.y) = static_cast<uint8_t>(value);
}

void draw_circle(Platform& p, Point centre, int radius, int colour) {
  detail::require_graphics(p, "draw_circle");
  const int value = detail::resolve_colour(colour, "draw_circle");
  machine::Video& video = p.machine.video;
  const detail::TouchOnExit touch(video);
  p.graphics.colour = value;
  p.graphics.last_point = centre;
  const auto plot = [&](int x, int y) {
    if (on_screen(x, y)) video.pixel(x, y) = static_cast<uint8_t>(value);
  };
  // Stepped on a grid of double resolution, so that the half pixels of the vertical radius count.
  int x = 0;
  // The loop keeps error equal to x * x + y * y - (2 * radius) * (2 * radius), which starts at 0
  // here. For radius 1 the steps (0,2), (1,1), (2,0) give 0, -2, 0.
  int y = 2 * radius;
  int error = 0;
  for (;;) {
    // Only even x falls on a whole pixel; odd steps just advance the error.
    if (x % 2 == 0) {
      const int a = x / 2;
      const int b = floor_div(y + 1, 2);
      const int sa = aspect_scaled(a);
      const int sb = aspect_scaled(b);
      // One computed point serves all eight mirrored ones. Only vertical offsets are
      // aspect-scaled, so both a and b need a scaled twin.
      plot(centre.x + b, centre.y + sa);
      plot(centre.x - b, centre.y + sa);
      plot(centre.x + b, centre.y - sa);
      plot(centre.x - b, centre.y - sa);
      plot(centre.x + a, centre.y + sb);
      plot(centre.x - a, centre.y + sb);
      plot(centre.x + a, centre.y - sb);
      plot(centre.x - a, centre.y - sb);
      // Tested after plotting, so the diagonal is included and a radius of zero or less stops
      // after one round.
      if (x >= y) break;
    }
    error += 2 * x + 1;
    ++x;
    if (error >= 0) {
      error -= 2 * y - 1;
      --y;
    }
  }
}

void fill_area(Platform& p, Point start, int paint, int border) {
  detail::require_graphics(p, "fill_area");
  const int paint_value = detail::resolve_colour(paint, "fill_area");
  const int border_value =
      border == kDefaultColour ? paint_value : detail::resolve_colour(border, "fill_area");
  machine::Video& video = p.machine.video;
  const detail::TouchOnExit touch(video);
  p.graphics.colour = paint_value;
  p.graphics.last_point = start;

  const auto paint_byte = static_cast<uint8_t>(paint_value);
  const auto border_byte = static_cast<uint8_t>(border_value);
  // Widens the stretch through (x, y) to the nearest border pixels or edges and paints it;
  // returns whether any of its pixels changed colour.
  const auto paint_stretch = [&](int x, int y, int& left, int& right) {
    left = x;
    while (left > 0 && video.pixel(left - 1, y) != border_byte) --left;
    right = x;
    while (right < kMaxX && video.pixel(right + 1, y) != border_byte) ++right;
    bool changed = false;
    for (int i = left; i <= right; ++i) {
      uint8_t& pixel = video.pixel(i, y);
      // Only a stretch that changed something is queued again, which is what makes the fill end.
      // It also means the fill does not spread on through stretches already wholly in the paint
      // colour.
      changed = changed || pixel != paint_byte;
      pixel = paint_byte;
    }
    return changed;
  };
  const auto run_of = [](int y, int left, int right, int direction) {
    return FillRun{static_cast<int16_t>(y), static_cast<int16_t>(left), static_cast<int16_t>(right),
                   static_cast<int8_t>(direction)};
  };

  const Point seed = detail::clamp_to_screen(start);
  // Starting on the border paints nothing, though colour and last point are already updated.
  if (video.pixel(seed.x, seed.y) == border_byte) return;
  FillQueue queue(p.graphics.fill_queue_capacity);
  int left = 0;
  int right = 0;
  // The result is ignored: the seed's stretch is followed both ways even if it already had the
  // paint colour.
  paint_stretch(seed.x, seed.y, left, right);
  queue.push(run_of(seed.y, left, right, -1));
  queue.push(run_of(seed.y, left, right, +1));
  while (!queue.empty()) {
    const FillRun run = queue.pop();
    const int y = run.y + run.direction;
    if (y < 0 || y > kMaxY) continue;
    int x = run.left;
    while (x <= run.right) {
      if (video.pixel(x, y) == border_byte) {
        ++x;
        continue;
      }
      if (paint_stretch(x, y, left, right)) {
        queue.push(run_of(y, left, right, run.direction));
        // A run that sticks out past its parent may lead round a corner back the other way.
        if (left < run.left - 1 || right > run.right + 1) {
          // An overhang of one pixel is ignored because it faces the border pixel that ended the
          // parent. For a parent of 10..20, a run of 9..21 needs no look back, but one starting at
          // 8 does.
          queue.push(run_of(y, left, right, -run.direction));
        }
      }
      x = right + 2;  // right + 1 is a border pixel or beyond the edge
    }
  }
  p.graphics.fill_queue_peak = std::max(p.graphics.fill_queue_peak, queue.peak());
}

void capture_sprite(Platform& p, Point corner1, Point corner2, std::span<uint8_t> buffer) {
  detail::require_graphics(p, "capture_sprite");
  const machine::Video& video = p.machine.video;
  const int width = std::abs(corner2.x - corner1.x) + 1;
  const int height = std::abs(corner2.y - corner1.y) + 1;
  const int left = std::min(corner1.x, corner2.x);
  const int top = std::min(corner1.y, corner2.y);
  const int width_bits = 2 * width;
  const int row_size = row_bytes(width_bits);
  const auto needed = static_cast<std::size_t>(sprite_bytes(width, height));
  // The width in bits must fit the 16-bit header field. The test comes before the first write, so
  // a refused capture leaves the buffer as it was.
  if (width_bits > 0xFFFF || needed > buffer.size()) {
    raise_fault(Fault::IllegalFunctionCall, "capture_sprite");
  }
  buffer[0] = static_cast<uint8_t>(width_bits & 0xFF);
  buffer[1] = static_cast<uint8_t>(width_bits >> 8);
  buffer[2] = static_cast<uint8_t>(height & 0xFF);
  buffer[3] = static_cast<uint8_t>(height >> 8);
  // Pixels are merged in with OR below, so old bits must go first. Bytes past the sprite are left
  // alone.
  std::fill(buffer.begin() + kSpriteHeaderBytes,
            buffer.begin() + static_cast<std::ptrdiff_t>(needed), uint8_t{0});
  for (int row = 0; row < height; ++row) {
    uint8_t* bytes = buffer.data() + kSpriteHeaderBytes + row * row_size;
    for (int column = 0; column < width; ++column) {
      const int x = left + column;
      const int y = top + row;
      // Corners off the screen read as background.
      const int value = on_screen(x, y) ? video.pixel(x, y) : 0;
      // The leftmost pixel takes the top two bits: colours 1, 2, 3, 0 pack into 0x6C.
      bytes[column / 4] |= static_cast<uint8_t>(value << (6 - 2 * (column % 4)));
    }
  }
  p.graphics.last_point = corner2;
}

void place_sprite(Platform& p, Point top_left, std::span<const uint8_t> buffer) {
  detail::require_graphics(p, "place_sprite");
  if (buffer.size() < kSpriteHeaderBytes) raise_fault(Fault::IllegalFunctionCall, "place_sprite");
  const int width_bits = buffer[0] | (buffer[1] << 8);
  const int width = width_bits / 2;
  const int height = buffer[2] | (buffer[3] << 8);
  const int row_size = row_bytes(width_bits);
  const auto needed = static_cast<std::size_t>(kSpriteHeaderBytes + row_size * height);
  // A negative corner would draw outside the screen as well: refused like a far one.
  if (needed > buffer.size() || top_left.x < 0 || top_left.y < 0 ||
      !on_screen(top_left.x + width - 1, top_left.y + height - 1)) {
    // Everything is checked before drawing, so the loops below need no clipping and a refused
    // sprite leaves no partial picture.
    raise_fault(Fault::IllegalFunctionCall, "place_sprite");
  }
  machine::Video& video = p.machine.video;
  const detail::TouchOnExit touch(video);
  p.graphics.last_point = top_left;
  // The sight moves by two placements every pass: unpack four pixels from each byte.
  for (int row = 0; row < height; ++row) {
    const uint8_t* source = buffer.data() + kSpriteHeaderBytes + row * row_size;
    // Walking a row by pointer relies on its pixels lying next to each other in memory.
    uint8_t* target = &video.pixel(top_left.x, top_left.y + row);
    for (int column = 0; column < width; column += 4) {
      const uint8_t packed = *source++;
      // The last byte of a row may be partly used: width 6 takes four pixels, then two.
      const int count = std::min(4, width - column);
      for (int k = 0; k < count; ++k) {
        // Exclusive-or makes a second placement at the same spot undo the first: 2 with 3 gives 1,
        // and 1 with 3 gives 2 again.
        target[column + k] ^= static_cast<uint8_t>((packed >> (6 - 2 * k)) & 3);
      }
    }
  }
}

int sprite_bytes(int width, int height) {
  // A sprite 10 wide and 5 high needs 4 + 3 * 5 = 19 bytes.
  return kSpriteHeaderBytes + row_bytes(2 * width) * height;
}

}  // namespace sg::platform
