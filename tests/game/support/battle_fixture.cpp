// A battle on the test host.
#include "game/support/battle_fixture.hpp"

#include "game/battlefield/battlefield.hpp"
#include "platform/screen.hpp"

namespace sg::game::test {

void BattleFixture::start_battle(machine::TimeOfDay clock) {
  // Set before the setup, because the clock's seconds seed the battle.
  h.start_time = clock;
  setup_battle(p, s);
  // Drops the tones logged during setup, so a test reads only those it causes.
  m.tones.take_started();
}

void BattleFixture::empty_sky() {
  for (MissileRecord& r : s.missile_table) r.state = kGone;
  s.mirv_state = kMirvDone;
}

// Puts the missile at its origin. step_x is the change in x per row of y and is not worked out
// from target, so the caller must make them agree: from (20, 0) to a city at x 48 it is 28 / 160 =
// 0.175.
MissileRecord& BattleFixture::put_missile(int r, float origin_x, float origin_y, float step_x,
                                          int target) {
  MissileRecord& m_r = record(r);
  m_r.state = kInFlight;
  m_r.target = static_cast<float>(target);
  m_r.x = origin_x;
  m_r.y = origin_y;
  m_r.origin_x = origin_x;
  m_r.origin_y = origin_y;
  m_r.step_x = step_x;
  return m_r;
}

// Both corners are included: 0, 0 to 9, 9 covers 100 pixels.
int BattleFixture::count_colour(int colour, int x0, int y0, int x1, int y1) const {
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) n += pixel(x, y) == colour ? 1 : 0;
  }
  return n;
}

std::string BattleFixture::text_at(int row, int column, int length) const {
  std::string text;
  for (int c = 0; c < length; ++c) {
    // Rows and columns count from 1 here, cells from 0.
    text += static_cast<char>(m.video.cell(row - 1, column - 1 + c).character);
  }
  return text;
}

machine::Video drawn_alone(const std::function<void(platform::Platform&)>& draw) {
  machine::Machine scratch;
  sg::testing::TestHost host{scratch};
  platform::Platform q{scratch, host};
  platform::set_screen_mode(q, 1, 0);
  draw(q);
  return scratch.video;
}

}  // namespace sg::game::test
