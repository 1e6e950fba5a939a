// Battle setup: the per-battle resets, the seeding, the sight image, the city table and the
// battlefield with its skyline and labels.
#include "game/battlefield/battlefield.hpp"

#include <cstddef>
#include <string>
#include <string_view>

#include "game/drawing.hpp"
#include "game/enemy/enemy.hpp"
#include "platform/draw_macro.hpp"
#include "platform/graphics.hpp"
#include "platform/numbers.hpp"
#include "platform/screen.hpp"

namespace sg::game {

namespace {

constexpr int kSkylineColour = 3;
constexpr int kSightColour = 3;
// The sight image is drawn and captured off to the side of a cleared screen.
constexpr platform::Point kSightDrawnAt{100, 100};
constexpr platform::Point kSightDrawnCentre{kSightDrawnAt.x + kSightCentre,
                                            kSightDrawnAt.y + kSightCentre};
constexpr int kSightRingRadius = 5;
// Where the sight starts: the image in the sky, the keys' position at the left.
constexpr float kStartDrawnX = 120;
constexpr float kStartDrawnY = 100;
constexpr float kStartSightX = 100;
constexpr platform::Point kSkylineStart{0, 180};
// The three city outlines, each from the ground line back to it, left to right.
constexpr std::string_view kCityShapeA = "U2R4U18R7D8R3D3R3U9R3D7R5D4R3D5R5D2";
constexpr std::string_view kCityShapeB =
    "U5R1U3R1D3R2U3R1D3R2U3R1D3R2U3R1D3R2D3R1U1R1U10R1U1R3D1R1D6R3U10R4D14R5D3";
constexpr std::string_view kCityShapeC = "U20R6D18R1U5R2U8E2F2D5R1D9R2U9R1U9R4D13R3U9R6D5R2D10";
constexpr platform::Point kGroundFillStart{120, 190};
constexpr int kLabelRow = 25;

struct Label {
  int column;
  const char* text;
};
constexpr Label kLabels[] = {{5, "QUA"},  {11, "DRE"}, {17, "WYN"},
                             {24, "LUT"}, {30, "ZIB"}, {36, "NUV"}};

// The generator is seeded with the clock's seconds, so a battle has one of 60 seeds.
void seed_from_clock(platform::Platform& p) {
  const std::string time = platform::time_of_day_text(p);
  const double seconds = platform::text_to_number(platform::right_text(time, 2));
  platform::seed_random(p.random, platform::round_to_int(static_cast<float>(seconds)));
}

// Drawn while palette 1 is active and kept as colour numbers, so it shows in palette 0's colour 3.
// The ring about the centre, then four ticks from the ring's reach out to the image's edges.
void build_sight_image(platform::Platform& p, GameState& s) {
  const platform::Point c = kSightDrawnCentre;
  const int ring = kSightRingRadius;
  const int edge = kSightCentre;
  platform::draw_circle(p, c, ring, kSightColour);
  platform::draw_line(p, platform::Point{c.x - edge, c.y}, {c.x - ring, c.y}, kSightColour);
  platform::draw_line(p, platform::Point{c.x + ring, c.y}, {c.x + edge, c.y}, kSightColour);
  platform::draw_line(p, platform::Point{c.x, c.y - edge}, {c.x, c.y - ring}, kSightColour);
  platform::draw_line(p, platform::Point{c.x, c.y + ring}, {c.x, c.y + edge}, kSightColour);
  platform::capture_sprite(p, kSightDrawnAt, {c.x + edge, c.y + edge}, s.sight_sprite);
}

// The skyline continues from (0, 180) in the drawing colour that set_pixel leaves behind.
void draw_skyline(platform::Platform& p, GameState& s) {
  platform::assign_text(p, s.city_shape_a, kCityShapeA);
  platform::assign_text(p, s.city_shape_b, kCityShapeB);
  platform::assign_text(p, s.city_shape_c, kCityShapeC);
  platform::set_pixel(p, kSkylineStart, kSkylineColour);
  const std::string a = platform::text_reference(p, s.city_shape_a);
  const std::string b = platform::text_reference(p, s.city_shape_b);
  const std::string c = platform::text_reference(p, s.city_shape_c);
  platform::draw_macro(p, "R32;X" + b + "R16;X" + a);
  platform::draw_macro(p, "R16;X" + c + "R5U10R6D10R5;X" + a + "R16;X" + b + "R16;X" + a + "R16;");
  platform::fill_area(p, kGroundFillStart, kSkylineColour, kSkylineColour);
}

}  // namespace

void setup_battle(platform::Platform& p, GameState& s) {
  // sight_y and enemy_delay_count carry over from the previous battle.
  s.mirv_state = kMirvNone;
  s.score = 0;
  s.sight_x = kStartSightX;
  s.abm_in_flight = 0;

  seed_from_clock(p);

  platform::set_screen_mode(p, 1, 0);
  platform::set_colour(p, 0, 1);
  platform::set_width(p, 40);
  platform::hide_key_line(p);
  platform::clear_screen(p);

  build_sight_image(p, s);
  platform::clear_screen(p);

  for (int i = 0; i < kCities; ++i) {
    City& city = s.city_table[static_cast<std::size_t>(i)];
    city.alive = 1;
    city.x = platform::round_to_int(kCitySpacing * static_cast<float>(i) + kCitySpacing);
  }

  // Its random start points are the first draws after the seeding.
  init_missile_table(p, s);

  platform::set_screen_mode(p, 1, 0);
  platform::set_colour(p, 0, 0);

  draw_skyline(p, s);

  for (const Label& label : kLabels) write_at(p, kLabelRow, label.column, label.text, false);
  // Parks the text cursor at the top left.
  write_at(p, 1, 1, "", false);

  s.sight_drawn_x = kStartDrawnX;
  s.sight_drawn_y = kStartDrawnY;
  platform::place_sprite(p, rounded(s.sight_drawn_x, s.sight_drawn_y), s.sight_sprite);
}

}  // namespace sg::game
