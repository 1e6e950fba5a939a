// Battle setup: the per-battle resets, the seeding, the sight image, the city table and the
// battlefield with its skyline and labels.
#include "game/battlefield/battlefield.hpp"

#include <cstddef>
#include <string>

#include "game/enemy/enemy.hpp"
#include "platform/draw_macro.hpp"
#include "platform/graphics.hpp"
#include "platform/numbers.hpp"
#include "platform/screen.hpp"

namespace sg::game {

namespace {

constexpr int kSkylineColour = 3;
constexpr int kSightColour = 3;

struct Label {
  int column;
  const char* text;
};
constexpr Label kLabels[] = {{5, "QUA"},  {11, "DRE"}, {17, "WYN"},
                             {24, "LUT"}, {30, "ZIB"}, {36, "NUV"}};

// The generator is seeded with the clock's seconds, so a battle has one of 60 seeds.
void seed_from_clock(platform::Platform& p) {
  const std::string time = platform::time_of_day_text(p.host.time_of_day());
  const double seconds = platform::text_to_number(platform::right_text(time, 2));
  platform::seed_random(p.random, platform::round_to_int(static_cast<float>(seconds)));
}

// Drawn while palette 1 is active and kept as colour numbers, so it shows in palette 0's colour 3.
void build_sight_image(platform::Platform& p, GameState& s) {
  platform::draw_circle(p, {110, 110}, 5, kSightColour);
  platform::draw_line(p, platform::Point{100, 110}, {105, 110}, kSightColour);
  platform::draw_line(p, platform::Point{115, 110}, {120, 110}, kSightColour);
  platform::draw_line(p, platform::Point{110, 100}, {110, 105}, kSightColour);
  platform::draw_line(p, platform::Point{110, 115}, {110, 120}, kSightColour);
  platform::capture_sprite(p, {100, 100}, {120, 120}, s.sight_sprite);
}

// The skyline continues from (0, 180) in the drawing colour that set_pixel leaves behind.
void draw_skyline(platform::Platform& p, GameState& s) {
  platform::set_pixel(p, {0, 180}, kSkylineColour);
  const std::string a = platform::text_reference(p, s.city_shape_a);
  const std::string b = platform::text_reference(p, s.city_shape_b);
  const std::string c = platform::text_reference(p, s.city_shape_c);
  platform::draw_macro(p, "R32;X" + b + "R16;X" + a);
  platform::draw_macro(p, "R16;X" + c + "R5U10R6D10R5;X" + a + "R16;X" + b + "R16;X" + a + "R16;");
  platform::fill_area(p, {120, 190}, kSkylineColour, kSkylineColour);
}

platform::Point rounded_corner(float x, float y) {
  return {platform::round_to_int(x), platform::round_to_int(y)};
}

}  // namespace

void setup_battle(platform::Platform& p, GameState& s) {
  // sight_y and enemy_delay_count carry over from the previous battle.
  s.mirv_state = kMirvNone;
  s.score = 0;
  s.sight_x = 100;
  s.abm_in_flight = 0;

  seed_from_clock(p);

  platform::set_screen_mode(p, 1, 0);
  platform::set_colour(p, 0, 1);
  platform::set_width(p, 40);
  platform::hide_key_line(p);
  platform::clear_screen(p);

  build_sight_image(p, s);
  platform::clear_screen(p);

  for (int i = 0; i < 6; ++i) {
    City& city = s.city_table[static_cast<std::size_t>(i)];
    city.alive = 1;
    city.x = platform::round_to_int(48.0F * static_cast<float>(i) + 48.0F);
  }

  // Its random start points are the first draws after the seeding.
  init_missile_table(p, s);

  platform::set_screen_mode(p, 1, 0);
  platform::set_colour(p, 0, 0);

  draw_skyline(p, s);

  for (const Label& label : kLabels) {
    platform::locate(p, 25, label.column);
    platform::print_text(p, label.text, false);
  }
  // Parks the text cursor at the top left.
  platform::locate(p, 1, 1);
  platform::print_text(p, "", false);

  s.sight_drawn_x = 120;
  s.sight_drawn_y = 100;
  platform::place_sprite(p, rounded_corner(s.sight_drawn_x, s.sight_drawn_y), s.sight_sprite);
}

}  // namespace sg::game
