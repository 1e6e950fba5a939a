// Graphics primitives: lines and boxes, pixels, circles, fills, sprites, and the emblem drawing.
#include "platform/graphics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "graphics_fixture.hpp"
#include "machine/palette.hpp"
#include "platform/fatal.hpp"
#include "support/fault.hpp"

namespace {

using sg::platform::capture_sprite;
using sg::platform::draw_circle;
using sg::platform::draw_line;
using sg::platform::Fault;
using sg::platform::fill_area;
using sg::platform::LineForm;
using sg::platform::place_sprite;
using sg::platform::Point;
using sg::platform::set_pixel;
using sg::platform::sprite_bytes;

using sg::testing::fault_of;

class Graphics : public GraphicsScreen {};

// ---- lines and boxes ----

struct LineCase {
  Point from;
  Point to;
  std::vector<Point> pixels;  // in row-major order
};

class LineShapes : public GraphicsScreen, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineShapes, SetsExactlyTheRulePixels) {
  const LineCase& c = GetParam();
  draw_line(p, c.from, c.to, 2);
  EXPECT_EQ(lit(), c.pixels);
  for (const Point& pixel : c.pixels) EXPECT_EQ(at(pixel.x, pixel.y), 2);
  EXPECT_EQ(p.graphics.last_point, c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Graphics, LineShapes,
    ::testing::Values(
        // x major: y = 0,0,1,1,2,2,2,3,3,4,4 for x = 0..10.
        LineCase{{0, 0},
                 {10, 4},
                 {{0, 0},
                  {1, 0},
                  {2, 1},
                  {3, 1},
                  {4, 2},
                  {5, 2},
                  {6, 2},
                  {7, 3},
                  {8, 3},
                  {9, 4},
                  {10, 4}}},
        // The error term starts at floor(M / 2) from whichever end comes first, so the other
        // way round a line can take other pixels.
        LineCase{{0, 0}, {4, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        LineCase{{4, 1}, {0, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        // Equal differences: y is the major axis, the diagonal.
        LineCase{{0, 0}, {5, 5}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        LineCase{{168, 160}, {168, 160}, {{168, 160}}},
        // y major, steps left.
        LineCase{{4, 0}, {0, 6}, {{4, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 4}, {1, 5}, {0, 6}}}));

TEST_F(Graphics, LineEndsOffTheScreenAreClampedButLastPointIsNot) {
  draw_line(p, Point{300, 50}, Point{400, 50}, 3);
  std::vector<Point> expected;
  for (int x = 300; x <= 319; ++x) expected.push_back({x, 50});
  EXPECT_EQ(lit(), expected);
  EXPECT_EQ(p.graphics.last_point, (Point{400, 50}));

  // Clamping the end changes the slope: (0,0)-(20,399) becomes (0,0)-(20,199).
  draw_line(p, Point{0, 0}, Point{20, 399}, 0);  // nothing there yet in row 50 at x < 300
  draw_line(p, Point{0, 0}, Point{20, 399}, 1);
  int count = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x <= 20; ++x) count += at(x, y) == 1 ? 1 : 0;
  }
  EXPECT_EQ(count, 200) << "one pixel in each row of the clamped line";
  EXPECT_EQ(at(20, 199), 1);
  EXPECT_EQ(p.graphics.last_point, (Point{20, 399}));
}

TEST_F(Graphics, LineWithoutStartContinuesFromLastPoint) {
  set_pixel(p, {10, 10});
  draw_line(p, std::nullopt, {13, 10}, 1);
  draw_line(p, std::nullopt, {13, 12}, 2);
  EXPECT_EQ(lit(),
            (std::vector<Point>{{10, 10}, {11, 10}, {12, 10}, {13, 10}, {13, 11}, {13, 12}}));
  EXPECT_EQ(at(13, 10), 2) << "the shared end pixel is set again by the second line";
  EXPECT_EQ(at(10, 10), 1) << "lines set pixels rather than combining with them";
}

TEST_F(Graphics, FilledBoxCoversTheSamePixelsEitherWayRound) {
  draw_line(p, Point{109, 90}, Point{131, 110}, 2, LineForm::FilledBox);
  const std::vector<Point> forward = lit();
  EXPECT_EQ(forward.size(), 23u * 21u);
  EXPECT_EQ(forward.front(), (Point{109, 90}));
  EXPECT_EQ(forward.back(), (Point{131, 110}));
  EXPECT_EQ(p.graphics.last_point, (Point{131, 110}));

  draw_line(p, Point{109, 90}, Point{131, 110}, 0, LineForm::FilledBox);
  EXPECT_TRUE(lit().empty());
  draw_line(p, Point{131, 90}, Point{109, 110}, 2, LineForm::FilledBox);
  EXPECT_EQ(lit(), forward);
  EXPECT_EQ(p.graphics.last_point, (Point{109, 110}));
}

TEST_F(Graphics, FilledBoxIsClampedToTheScreen) {
  draw_line(p, Point{-5, 195}, Point{2, 205}, 1, LineForm::FilledBox);
  EXPECT_EQ(lit().size(), 3u * 5u) << "x 0..2, y 195..199";
  EXPECT_EQ(p.graphics.last_point, (Point{2, 205}));
}

// ---- pixels and the drawing colour ----

TEST_F(Graphics, SetPixelOnAndOffTheScreen) {
  set_pixel(p, {0, 180}, 3);
  EXPECT_EQ(lit(), (std::vector<Point>{{0, 180}}));
  EXPECT_EQ(p.graphics.last_point, (Point{0, 180}));

  set_pixel(p, {-1, 50}, 2);
  set_pixel(p, {320, 50}, 2);
  set_pixel(p, {5, 200}, 2);
  EXPECT_EQ(lit().size(), 1u) << "points off the screen draw nothing";
  EXPECT_EQ(p.graphics.last_point, (Point{5, 200}));
}

TEST_F(Graphics, ColourArgumentBecomesTheDrawingColourAndOmittedMeansThree) {
  EXPECT_EQ(p.graphics.colour, 3);
  draw_line(p, Point{0, 0}, Point{0, 0}, 1);
  EXPECT_EQ(p.graphics.colour, 1);
  set_pixel(p, {1, 0});
  EXPECT_EQ(at(1, 0), 3);
  EXPECT_EQ(p.graphics.colour, 3);
  draw_circle(p, {50, 50}, 3, 0);
  EXPECT_EQ(p.graphics.colour, 0);
  fill_area(p, {100, 100}, 2, 3);
  EXPECT_EQ(p.graphics.colour, 2) << "a fill's paint colour is the drawing colour";
}

TEST_F(Graphics, ColoursOutsideTheRangeAreRefused) {
  EXPECT_EQ(fault_of([&] { set_pixel(p, {1, 1}, 4); }), Fault::IllegalFunctionCall);
  EXPECT_EQ(fault_of([&] {
              draw_line(p, Point{1, 1}, Point{2, 2}, -2);
            }),
            Fault::IllegalFunctionCall);
  EXPECT_TRUE(lit().empty());
}

// ---- circles ----

TEST_F(Graphics, CircleOfRadiusTenIsTwentyOneWideAndSeventeenHigh) {
  draw_circle(p, {160, 100}, 10, 3);
  const std::vector<Point> pixels = lit();
  const auto [min_x, max_x] =
      std::minmax_element(pixels.begin(), pixels.end(), [](Point a, Point b) { return a.x < b.x; });
  EXPECT_EQ(min_x->x, 150);
  EXPECT_EQ(max_x->x, 170);
  EXPECT_EQ(pixels.front().y, 92);
  EXPECT_EQ(pixels.back().y, 108);
  for (const Point axis : {Point{150, 100}, Point{170, 100}, Point{160, 92}, Point{160, 108}}) {
    EXPECT_EQ(at(axis.x, axis.y), 3) << axis.x << "," << axis.y;
  }
  EXPECT_EQ(at(160, 100), 0) << "an outline, not a disc";
  // Symmetric about both axes.
  for (const Point& pixel : pixels) {
    EXPECT_EQ(at(320 - pixel.x, pixel.y), 3);
    EXPECT_EQ(at(pixel.x, 200 - pixel.y), 3);
  }
  EXPECT_EQ(p.graphics.last_point, (Point{160, 100}));

  draw_circle(p, {160, 100}, 10, 0);
  EXPECT_TRUE(lit().empty()) << "drawing it again in colour 0 erases exactly its pixels";
}

TEST_F(Graphics, CircleRowsFollowTheAspectScaling) {
  // s(v) = floor((213 v + 128) / 256): heights 2 s(r) + 1 for the game's radii.
  for (const auto& [radius, half_height] :
       std::vector<std::pair<int, int>>{{0, 0}, {2, 2}, {5, 4}, {11, 9}, {31, 26}}) {
    draw_line(p, Point{0, 0}, Point{319, 199}, 0, LineForm::FilledBox);
    draw_circle(p, {160, 100}, radius, 2);
    const std::vector<Point> pixels = lit();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels.front().y, 100 - half_height) << "radius " << radius;
    EXPECT_EQ(pixels.back().y, 100 + half_height) << "radius " << radius;
  }
}

// Rings the game draws, pixel by pixel ("#" set), centred in their 2r + 1 by 2 s(r) + 1 box: the
// blast's first and last (2 and 11), the sight's (5) and a strike's first (6).
TEST_F(Graphics, RingsOfTheGameHaveExactlyTheseShapes) {
  struct Ring {
    int radius;
    std::string rows;  // the box's rows, one after another
  };
  const std::vector<Ring> rings = {
      {2,
       ".###."
       "#...#"
       "#...#"
       "#...#"
       ".###."},
      {5,
       "...#####..."
       "..#.....#.."
       "##.......##"
       "#.........#"
       "#.........#"
       "#.........#"
       "##.......##"
       "..#.....#.."
       "...#####..."},
      {6,
       "....#####...."
       "...#.....#..."
       "..#.......#.."
       "##.........##"
       "#...........#"
       "#...........#"
       "#...........#"
       "##.........##"
       "..#.......#.."
       "...#.....#..."
       "....#####...."},
      {11,
       "........#######........"
       "......##.......##......"
       "...###...........###..."
       "...#...............#..."
       "..#.................#.."
       ".#...................#."
       ".#...................#."
       "#.....................#"
       "#.....................#"
       "#.....................#"
       "#.....................#"
       "#.....................#"
       ".#...................#."
       ".#...................#."
       "..#.................#.."
       "...#...............#..."
       "...###...........###..."
       "......##.......##......"
       "........#######........"},
  };
  for (const Ring& ring : rings) {
    draw_line(p, Point{0, 0}, Point{319, 199}, 0, LineForm::FilledBox);
    draw_circle(p, {160, 100}, ring.radius, 2);
    const int width = 2 * ring.radius + 1;
    const int height = static_cast<int>(ring.rows.size()) / width;
    ASSERT_EQ(static_cast<int>(ring.rows.size()), width * height);
    std::string drawn;
    for (int y = 100 - height / 2; y <= 100 + height / 2; ++y) {
      for (int x = 160 - ring.radius; x <= 160 + ring.radius; ++x) drawn += at(x, y) ? '#' : '.';
    }
    EXPECT_EQ(drawn, ring.rows) << "radius " << ring.radius;
    EXPECT_EQ(static_cast<int>(lit().size()),
              static_cast<int>(std::count(ring.rows.begin(), ring.rows.end(), '#')))
        << "nothing outside the box, radius " << ring.radius;
  }
}

TEST_F(Graphics, CircleLosesItsPointsOffTheScreen) {
  draw_circle(p, {120, 160}, 31, 3);
  const std::vector<Point> whole = lit();
  draw_line(p, Point{0, 0}, Point{319, 199}, 0, LineForm::FilledBox);

  draw_circle(p, {20, 160}, 31, 3);
  std::vector<Point> expected;
  for (const Point& pixel : whole) {
    if (pixel.x - 100 >= 0) expected.push_back({pixel.x - 100, pixel.y});
  }
  std::sort(expected.begin(), expected.end(),
            [](Point a, Point b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  EXPECT_EQ(lit(), expected) << "the same circle moved left, its points left of x = 0 skipped";
  EXPECT_LT(expected.size(), whole.size());
}

// ---- fills ----

// A closed rectangle outline in colour 3.
void outline(sg::platform::Platform& p, Point a, Point b) {
  draw_line(p, a, Point{b.x, a.y}, 3);
  draw_line(p, std::nullopt, b, 3);
  draw_line(p, std::nullopt, Point{a.x, b.y}, 3);
  draw_line(p, std::nullopt, a, 3);
}

TEST_F(Graphics, FillStartedOnTheBorderChangesNothing) {
  outline(p, {10, 10}, {30, 30});
  const std::vector<Point> before = lit();
  fill_area(p, {10, 20}, 2, 3);
  EXPECT_EQ(lit(), before);
  EXPECT_EQ(p.graphics.last_point, (Point{10, 20}));
}

TEST_F(Graphics, FillPaintsTheClosedAreaAndNothingOutside) {
  outline(p, {10, 10}, {30, 30});
  draw_line(p, Point{15, 15}, Point{18, 18}, 1, LineForm::FilledBox);  // other colours painted over
  fill_area(p, {20, 20}, 2, 3);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool edge =
          (x == 10 || x == 30 || y == 10 || y == 30) && x >= 10 && x <= 30 && y >= 10 && y <= 30;
      const bool inside = x > 10 && x < 30 && y > 10 && y < 30;
      EXPECT_EQ(at(x, y), edge ? 3 : inside ? 2 : 0) << x << "," << y;
    }
  }
}

TEST_F(Graphics, FillGoesDownAndBackUpRoundAWall) {
  // A wall hangs from the top of the box to one row above its floor; the fill starts left of it
  // and reaches the right side only by going down and then, through the wide bottom run, back up.
  outline(p, {10, 10}, {40, 30});
  draw_line(p, Point{25, 10}, Point{25, 28}, 3);
  fill_area(p, {12, 12}, 1, 3);
  for (int y = 11; y < 30; ++y) {
    for (int x = 11; x < 40; ++x) {
      EXPECT_EQ(at(x, y), x == 25 && y <= 28 ? 3 : 1) << x << "," << y;
    }
  }
}

TEST_F(Graphics, FillStopsAtRunsAlreadyOfThePaintColour) {
  // A bar already in the paint colour across the box: the run found there changes nothing, so
  // it is not followed and the part below stays as it was.
  outline(p, {10, 10}, {30, 30});
  draw_line(p, Point{11, 20}, Point{29, 20}, 2);
  fill_area(p, {20, 15}, 2, 3);
  EXPECT_EQ(at(20, 19), 2);
  EXPECT_EQ(at(20, 21), 0);
  EXPECT_EQ(at(11, 29), 0);
}

TEST_F(Graphics, FillWithTheDefaultBorderStopsAtThePaintColour) {
  outline(p, {10, 10}, {30, 30});
  draw_line(p, Point{200, 0}, Point{200, 199}, 1);
  fill_area(p, {15, 15}, 1);  // border omitted: the paint colour
  EXPECT_EQ(at(15, 15), 1);
  EXPECT_EQ(at(10, 10), 1) << "the colour-3 outline is no border: painted over";
  EXPECT_EQ(at(0, 199), 1) << "and the fill goes round it";
  EXPECT_EQ(at(199, 100), 1);
  EXPECT_EQ(at(201, 100), 0) << "the colour-1 line bounds the fill";
}

// Room T (row 51, x 11..49) opens through two one-pixel holes at x 20 and x 40 in row 52 into
// rooms L (x 11..29) and R (x 31..49) in row 53, and each room into ten one-pixel channels (odd
// x) in rows 54..56 over the floor at row 57. The queue, first in first out, from T:
// [T up, T down] -> [T down] -> [hole 20, hole 40] -> [hole 40, L down, L up]
// -> [L down, L up, R down, R up] -> [L up, R down, R up, 10 channels of L]
// -> [R down, R up, 10 of L] -> [R up, 10 of L, 10 of R]: 21 runs at most. Last in, first out,
// following one room's channels to the floor before the other room's, it would never hold more
// than 12, so this fill tells the two orders apart.
class FillQueueOrder : public GraphicsScreen {
 protected:
  void build() {
    outline(p, {10, 50}, {50, 57});
    draw_line(p, Point{11, 52}, Point{49, 52}, 3);
    set_pixel(p, {20, 52}, 0);
    set_pixel(p, {40, 52}, 0);
    draw_line(p, Point{30, 53}, Point{30, 56}, 3);
    for (int x = 12; x <= 48; x += 2) {
      if (x != 30) draw_line(p, Point{x, 54}, Point{x, 56}, 3);
    }
  }
  int painted() const {
    int count = 0;
    for (int y = 50; y <= 57; ++y) {
      for (int x = 10; x <= 50; ++x) count += at(x, y) == 2 ? 1 : 0;
    }
    return count;
  }
};

TEST_F(FillQueueOrder, CompletesWhenTheQueueHoldsTheWidestFrontier) {
  build();
  p.graphics.fill_queue_capacity = 21;
  fill_area(p, {30, 51}, 2, 3);
  EXPECT_EQ(painted(), 39 + 2 + 2 * 19 + 20 * 3) << "T, the holes, L and R, the channels";
  EXPECT_EQ(p.graphics.fill_queue_peak, 21u);
}

TEST_F(FillQueueOrder, OverflowIsOutOfMemory) {
  build();
  p.graphics.fill_queue_capacity = 20;
  const uint64_t revision = machine.video.revision;
  EXPECT_EQ(fault_of([&] { fill_area(p, {30, 51}, 2, 3); }), Fault::OutOfMemory);
  EXPECT_GT(machine.video.revision, revision) << "what was painted before the overflow is shown";
}

// ---- sprites ----

// The game's sight image: a circle of radius 5 and four ticks in the 21x21 square at (100,100).
void draw_sight(sg::platform::Platform& p) {
  draw_circle(p, {110, 110}, 5, 3);
  draw_line(p, Point{100, 110}, Point{105, 110}, 3);
  draw_line(p, Point{115, 110}, Point{120, 110}, 3);
  draw_line(p, Point{110, 100}, Point{110, 105}, 3);
  draw_line(p, Point{110, 115}, Point{110, 120}, 3);
}

TEST_F(Graphics, CaptureOfTheSightFillsOneHundredThirtyBytes) {
  draw_sight(p);
  EXPECT_EQ(sprite_bytes(21, 21), 130);
  std::array<uint8_t, 134> buffer{};
  buffer.fill(0xAA);
  capture_sprite(p, {100, 100}, {120, 120}, buffer);
  EXPECT_EQ(buffer[0], 42);
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(buffer[2], 21);
  EXPECT_EQ(buffer[3], 0);
  // Row 10 (y = 110): ticks at x 100..105 and 115..120 in colour 3, leftmost pixel highest.
  const std::array<uint8_t, 6> row10{0xFF, 0xF0, 0x00, 0x03, 0xFF, 0xC0};
  for (std::size_t i = 0; i < row10.size(); ++i) EXPECT_EQ(buffer[4 + 10 * 6 + i], row10[i]) << i;
  // Row 0: the tick's top pixel at x = 110 (column 10: byte 2, bits 3..2).
  const std::array<uint8_t, 6> row0{0x00, 0x00, 0x0C, 0x00, 0x00, 0x00};
  for (std::size_t i = 0; i < row0.size(); ++i) EXPECT_EQ(buffer[4 + i], row0[i]) << i;
  for (std::size_t i = 130; i < 134; ++i) EXPECT_EQ(buffer[i], 0xAA) << "byte " << i;
  EXPECT_EQ(p.graphics.last_point, (Point{120, 120}));
}

TEST_F(Graphics, CaptureIntoTooSmallABufferIsRefused) {
  draw_sight(p);
  std::array<uint8_t, 128> buffer{};
  buffer.fill(0x55);
  EXPECT_EQ(fault_of([&] {
              capture_sprite(p, {100, 100}, {120, 120}, buffer);
            }),
            Fault::IllegalFunctionCall);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0x55; }))
      << "nothing stored";
}

TEST_F(Graphics, CaptureCornersEitherWayRoundReadTheSameRectangle) {
  draw_sight(p);
  std::array<uint8_t, 134> forward{};
  std::array<uint8_t, 134> backward{};
  capture_sprite(p, {100, 100}, {120, 120}, forward);
  capture_sprite(p, {120, 120}, {100, 100}, backward);
  EXPECT_EQ(forward, backward);
}

class SpritePlacement : public GraphicsScreen {
 protected:
  SpritePlacement() {
    draw_sight(p);
    capture_sprite(p, {100, 100}, {120, 120}, sprite);
    draw_line(p, Point{0, 0}, Point{319, 199}, 0, LineForm::FilledBox);
  }
  std::array<uint8_t, 134> sprite{};
};

TEST_F(SpritePlacement, AtTheRightEdgeItFitsOnePixelFurtherItIsRefused) {
  place_sprite(p, {299, 100}, sprite);
  EXPECT_EQ(at(319, 110), 3) << "the right column of the sight at x = 319";
  EXPECT_EQ(at(309, 100), 3);
  EXPECT_EQ(p.graphics.last_point, (Point{299, 100}));
  const std::vector<Point> placed = lit();

  EXPECT_EQ(fault_of([&] { place_sprite(p, {300, 100}, sprite); }), Fault::IllegalFunctionCall);
  EXPECT_EQ(fault_of([&] { place_sprite(p, {100, 180}, sprite); }), Fault::IllegalFunctionCall);
  EXPECT_EQ(lit(), placed) << "nothing drawn by a refused placement";
}

TEST_F(SpritePlacement, ExclusiveOrTwiceRestoresTheScreen) {
  draw_line(p, Point{150, 95}, Point{175, 125}, 2, LineForm::FilledBox);
  draw_line(p, Point{140, 110}, Point{200, 110}, 1);
  const auto before = machine.video.pixels;
  place_sprite(p, {160, 100}, sprite);
  EXPECT_EQ(at(160, 110), 3 ^ 1) << "tick over the colour-1 line";
  EXPECT_EQ(at(170, 100), 3 ^ 2) << "tick over the colour-2 box";
  EXPECT_EQ(at(171, 101), 2) << "blank sprite pixels leave the screen alone";
  EXPECT_EQ(at(181, 111), 0) << "outside the sprite's 21x21 nothing changes";
  place_sprite(p, {160, 100}, sprite);
  EXPECT_EQ(machine.video.pixels, before);
}

// ---- the graphics mode ----

TEST(GraphicsTextMode, EveryServiceNeedsTheGraphicsMode) {
  sg::machine::Machine machine;
  sg::testing::TestHost host{machine};
  sg::platform::Platform p{machine, host};
  ASSERT_FALSE(sg::machine::is_graphics(machine.video.mode));
  std::array<uint8_t, 134> buffer{42, 0, 21, 0};
  const std::vector<std::function<void()>> services{
      [&] {
        draw_line(p, Point{0, 0}, Point{5, 5});
      },
      [&] {
        set_pixel(p, {1, 1});
      },
      [&] {
        draw_circle(p, {50, 50}, 5);
      },
      [&] {
        fill_area(p, {50, 50});
      },
      [&] {
        capture_sprite(p, {100, 100}, {120, 120}, buffer);
      },
      [&] {
        place_sprite(p, {100, 100}, buffer);
      },
  };
  for (const auto& service : services) {
    EXPECT_EQ(fault_of(service), Fault::IllegalFunctionCall);
  }
  EXPECT_EQ(p.graphics.last_point, (Point{160, 100}));
}

// When a service returns, its drawing is in the picture a host would show (palette 0: colour 1
// green, 2 red, 3 brown), and the video's revision has moved on so that hosts present it.
TEST_F(Graphics, EachServiceShowsItsDrawing) {
  sg::platform::set_colour(p, 0, 0);
  std::array<uint8_t, 5> sprite{};  // header and one byte: a one-pixel image
  struct Service {
    const char* name;
    std::function<void()> call;
    Point pixel;  // a pixel the call must set
    int adapter_colour;
  };
  const std::vector<Service> services{
      {"draw_line",
       [&] {
         draw_line(p, Point{0, 0}, Point{5, 5}, 1);
       },
       {3, 3},
       2},
      {"filled box",
       [&] {
         draw_line(p, Point{10, 0}, Point{12, 2}, 2, LineForm::FilledBox);
       },
       {11, 1},
       4},
      {"set_pixel",
       [&] {
         set_pixel(p, {1, 1}, 2);
       },
       {1, 1},
       4},
      {"draw_circle",
       [&] {
         draw_circle(p, {50, 50}, 5, 3);
       },
       {55, 50},
       6},
      {"fill_area",
       [&] {
         fill_area(p, {50, 50}, 1, 3);
       },
       {50, 50},
       2},
      {"place_sprite",
       [&] {
         capture_sprite(p, {1, 1}, {1, 1}, sprite);  // one pixel of colour 2
         place_sprite(p, {200, 100}, sprite);
       },
       {200, 100},
       4},
  };
  for (const Service& service : services) {
    const uint64_t revision = machine.video.revision;
    sg::machine::Frame before;
    sg::machine::render_frame(machine.video, true, true, before);
    service.call();
    sg::machine::Frame after;
    sg::machine::render_frame(machine.video, true, true, after);
    const auto index = static_cast<std::size_t>(service.pixel.y * 320 + service.pixel.x);
    const sg::machine::Rgb expected =
        sg::machine::kAdapterColours[static_cast<std::size_t>(service.adapter_colour)];
    const uint32_t shown = after.xrgb[index];
    EXPECT_EQ(shown, (uint32_t{expected.r} << 16) | (uint32_t{expected.g} << 8) | expected.b)
        << service.name;
    EXPECT_NE(before.xrgb[index], shown)
        << service.name << ": the pixel was not that colour before";
    EXPECT_GT(machine.video.revision, revision) << service.name;
  }
}

}  // namespace
