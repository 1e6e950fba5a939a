// A battle on the test host: the machine, the services and the game state, with helpers to put
// missiles in the sky by hand and to look at the screen and the tones.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "game/state.hpp"
#include "machine/machine.hpp"
#include "machine/tone_player.hpp"
#include "platform/platform.hpp"
#include "support/test_host.hpp"

namespace sg::game::test {

class BattleFixture : public ::testing::Test {
 protected:
  machine::Machine m;
  sg::testing::TestHost h{m};
  platform::Platform p{m, h};
  GameState s;

  // setup_battle at a fixed clock, with whatever the test has put into s beforehand.
  void start_battle(machine::TimeOfDay clock = {12, 34, 56, 0});
  // After start_battle: every record gone, the split already done, so that only the records a
  // test puts in the sky move.
  void empty_sky();
  // A record in flight from (origin_x, origin_y), standing there, aimed at city target.
  MissileRecord& put_missile(int r, float origin_x, float origin_y, float step_x, int target);

  MissileRecord& record(int r) { return s.missile_table[static_cast<std::size_t>(r)]; }
  uint8_t pixel(int x, int y) const { return m.video.pixel(x, y); }
  // Pixels of a colour in the rectangle (x0, y0)-(x1, y1), both corners included.
  int count_colour(int colour, int x0 = 0, int y0 = 0, int x1 = 319, int y1 = 199) const;
  // Tones started since the last call.
  std::vector<machine::StartedTone> started_tones() { return m.tones.take_started(); }
  // The text written in row (1-based) from column (1-based), length characters.
  std::string text_at(int row, int column, int length) const;
};

// The picture that `draw` leaves on a blank graphics screen of its own: a drawing's pixels
// worked out apart from the battle, to build the picture a test expects.
machine::Video drawn_alone(const std::function<void(platform::Platform&)>& draw);

}  // namespace sg::game::test
