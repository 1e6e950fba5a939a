// The intro banner: the emblem, its fills and three flash cycles with the captions.
#include "game/flow/intro.hpp"

#include <array>
#include <vector>

#include "game/drawing.hpp"
#include "platform/graphics.hpp"
#include "platform/pacing.hpp"
#include "platform/screen.hpp"

namespace sg::game {

namespace {

using platform::Point;

// Each stroke joins its points in order. Points at y 200 lie just below the screen on purpose:
// the line service clamps them to the bottom row.
const std::array<std::vector<Point>, 17> kStrokes = {{
    {{20, 40}, {160, 40}, {166, 50}, {40, 50}, {87, 120}, {112, 120}, {120, 130}, {80, 130}},
    {{20, 40}, {80, 130}},
    {{20, 40}, {0, 70}, {60, 160}, {100, 160}},
    {{60, 160}, {80, 130}},
    {{100, 160}, {120, 130}},
    {{166, 50}, {146, 80}, {60, 80}},
    {{66, 170}, {71, 160}},
    {{66, 170}, {86, 200}, {200, 30}, {180, 0}, {152, 40}},
    {{125, 80}, {98, 120}},
    {{180, 0}, {190, 0}, {210, 30}, {200, 30}},
    {{210, 30}, {97, 200}},
    {{204, 40}, {230, 40}, {290, 130}, {142, 130}},
    {{198, 50}, {222, 50}, {270, 120}, {150, 120}},
    {{178, 80}, {203, 80}, {222, 50}},
    {{203, 80}, {230, 120}},
    {{290, 130}, {270, 160}, {122, 160}},
    {{85, 200}, {98, 200}},
}};

struct Fill {
  Point start;
  int colour = 0;
};

const std::array<Fill, 11> kFills = {{
    {{140, 100}, 3},
    {{160, 100}, 1},
    {{100, 70}, 1},
    {{150, 150}, 1},
    {{200, 70}, 1},
    {{100, 150}, 1},
    {{40, 100}, 3},
    {{240, 100}, 3},
    {{65, 100}, 2},
    {{260, 100}, 2},
    {{195, 20}, 2},
}};

constexpr int kEmblemColour = 3;
constexpr int kSettingsPerPause = 300;

// The old machine's only timing: 300 palette settings in a row. Here they cost nothing, so the
// pause is given a length of its own to keep the flashing visible.
void palette_pause(platform::Platform& p, int palette) {
  for (int i = 0; i < kSettingsPerPause; ++i) platform::set_colour(p, 0, palette);
  platform::pause_for(p, kIntroPauseUs);
}

void draw_emblem(platform::Platform& p) {
  for (const std::vector<Point>& stroke : kStrokes) {
    for (size_t i = 1; i < stroke.size(); ++i) {
      platform::draw_line(p, stroke[i - 1], stroke[i], kEmblemColour);
    }
  }
  for (const Fill& fill : kFills) platform::fill_area(p, fill.start, fill.colour, kEmblemColour);
}

}  // namespace

void intro_banner(platform::Platform& p, GameState& s) {
  platform::clear_screen(p);
  platform::set_screen_mode(p, 1, 0);
  platform::set_colour(p, 0, 1);
  platform::hide_key_line(p);

  draw_emblem(p);

  const std::string_view blanks = "           ";
  const std::string_view enjoy = "\x01  ENJOY! \x01";
  for (;;) {
    s.cycle_count += 1;
    if (s.cycle_count == 4) return;
    palette_pause(p, 0);
    write_at(p, 2, 8, "KORBA DISK");
    write_at(p, 23, 25, blanks);
    palette_pause(p, 1);
    write_at(p, 2, 8, blanks);
    write_at(p, 23, 25, enjoy);
  }
}

}  // namespace sg::game
