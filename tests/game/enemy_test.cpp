// The enemy: the missile table, launches, flight, the split and the strikes on cities.
#include "game/enemy/enemy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/support/battle_fixture.hpp"
#include "platform/numbers.hpp"

namespace sg::game {
namespace {

// ---- Handicap pacing --------------------------------------------------------------------------

struct PacingCase {
  int16_t handicap;
  std::string acting;  // one character per pass from a count of 0: 'x' the enemy acts, '.' not
};

// A handicap of 5 gives five idle passes and then one that acts, while 0 and anything below it act
// in every pass.
class HandicapPacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(HandicapPacing, ActsOnePassInHandicapPlusOne) {
  const PacingCase c = GetParam();
  // pace_enemy updates this count through its argument, so it must live outside the loop; a fresh
  // 0 in each pass would keep a positive handicap from ever acting.
  int16_t delay = 0;
  std::string acting;
  for (size_t pass = 0; pass < c.acting.size(); ++pass) {
    acting += pace_enemy(c.handicap, delay) ? 'x' : '.';
    EXPECT_GE(delay, 0);
    EXPECT_LE(delay, c.handicap < 0 ? 0 : c.handicap);
  }
  EXPECT_EQ(acting, c.acting) << "handicap " << c.handicap;
}

INSTANTIATE_TEST_SUITE_P(Table, HandicapPacing,
                         ::testing::Values(PacingCase{0, "xxxxxxxx"}, PacingCase{-1, "xxxxxxxx"},
                                           PacingCase{-300, "xxxx"}, PacingCase{1, ".x.x.x.x"},
                                           PacingCase{5, ".....x.....x.....x"},
                                           PacingCase{20,
                                                      "....................x......."
                                                      ".............x"}));

// The count carried over from an earlier battle picks up where it was.
TEST(HandicapPacingCarry, CountCarriesOver) {
  int16_t delay = 4;
  // The count goes from 4 to 5, which does not yet exceed the handicap. The next call does exceed
  // it, acts and starts again from 0.
  EXPECT_FALSE(pace_enemy(5, delay));
  EXPECT_EQ(delay, 5);
  EXPECT_TRUE(pace_enemy(5, delay));
  EXPECT_EQ(delay, 0);
}

// ---- Split targets ----------------------------------------------------------------------------

TEST(SplitTargets, EveryCityButTheSourcesTargetAndTheOneAfter) {
  // The list starts two cities after the source's target and wraps round after 5. A source aimed
  // at 3 starts at 5 and goes on with 0, 1 and 2, leaving out 3 and 4.
  EXPECT_EQ(split_targets(4), (std::array<int, 4>{0, 1, 2, 3}));
  EXPECT_EQ(split_targets(0), (std::array<int, 4>{2, 3, 4, 5}));
  EXPECT_EQ(split_targets(5), (std::array<int, 4>{1, 2, 3, 4}));
  EXPECT_EQ(split_targets(3), (std::array<int, 4>{5, 0, 1, 2}));
}

// ---- The missile table ------------------------------------------------------------------------

using Enemy = test::BattleFixture;

// Checks the table as a battle must find it: record 0 already flying, 1 to 11 waiting and 12 to
// 15, the slots for the split's warheads, gone. The label names the table in a failure message.
void expect_fresh_table(const GameState& s, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_FALSE(s.all_launched);
  for (int r = 0; r < 16; ++r) {
    const MissileRecord& m = s.missile_table[static_cast<size_t>(r)];
    const float want_state = r == 0 ? kInFlight : r < 12 ? kWaiting : kGone;
    EXPECT_EQ(m.state, want_state) << "record " << r;
    // A gone record is judged by its state alone; its other fields may still hold values from an
    // earlier battle.
    if (r >= 12) continue;
    EXPECT_EQ(m.y, 0.0F) << "record " << r;
    EXPECT_EQ(m.origin_y, 0.0F) << "record " << r;
    EXPECT_EQ(m.x, m.origin_x) << "record " << r;
    EXPECT_EQ(m.origin_x, std::floor(m.origin_x)) << "record " << r << " starts at a whole x";
    EXPECT_GE(m.origin_x, 20.0F) << "record " << r;
    EXPECT_LE(m.origin_x, 299.0F) << "record " << r;
    EXPECT_EQ(m.target, static_cast<float>(r % 6)) << "record " << r;
    // After 160 steps the missile stands over its city's aim x.
    const float aim = s.city_table[static_cast<size_t>(r % 6)].x;
    // The sideways step is the distance to the aim divided by 160. From x 20 to an aim of 288 that
    // is 268/160 = 1.675 per row. The tolerance allows for float rounding.
    EXPECT_NEAR(m.origin_x + 160.0F * m.step_x, aim, 1e-3F) << "record " << r;
  }
}

TEST_F(Enemy, FreshTableAtEveryBattleStart) {
  start_battle();
  expect_fresh_table(s, "first battle");
  EXPECT_EQ(record(7).target, 1.0F);
  EXPECT_EQ(record(11).target, 5.0F);

  // Many more tables from the running generator: the start x covers its whole range.
  float lowest = 300;
  float highest = 0;
  for (int battle = 0; battle < 300; ++battle) {
    // Leftovers are planted before each new table: a warhead in flight and a finished launcher.
    // Carried into the next battle, they would add a missile or stop the launches from being
    // reported correctly.
    record(14).state = kInFlight;  // a warhead left over from a lost battle
    s.all_launched = true;
    init_missile_table(p, s);
    expect_fresh_table(s, "table " + std::to_string(battle));
    for (int r = 0; r < 12; ++r) {
      lowest = std::min(lowest, record(r).origin_x);
      highest = std::max(highest, record(r).origin_x);
    }
  }
  EXPECT_LE(lowest, 22.0F);
  EXPECT_GE(highest, 297.0F);
}

TEST_F(Enemy, LaunchesGoInIndexOrderThenTheMessage) {
  start_battle();
  const std::string message = "ENEMY HAS LAUNCHED ALL MISSLES";
  int successes = 0;
  int messages = 0;
  for (int pass = 0; pass < 3000; ++pass) {
    std::array<float, 16> before{};
    for (int r = 0; r < 16; ++r) before[static_cast<size_t>(r)] = record(r).state;
    const bool launched_all_before = s.all_launched;
    launch_step(p, s);
    // Reads back the number launch_step has just drawn, without drawing a new one, so the test
    // knows whether this pass should have launched.
    const float roll = platform::random_fraction(p.random, 0.0F);
    int first_waiting = -1;
    // Starts at 1 because record 0 is in flight from the beginning. The lowest waiting index is
    // the one a successful roll must launch.
    for (int r = 1; r < 12 && first_waiting < 0; ++r) {
      if (before[static_cast<size_t>(r)] == kWaiting) first_waiting = r;
    }
    for (int r = 0; r < 16; ++r) {
      // A roll of 0.96 or more succeeds, about one pass in 25. At most one record may change, and
      // none once nothing is waiting.
      const bool launched_now = roll >= 0.96F && r == first_waiting;
      EXPECT_EQ(record(r).state, launched_now ? kInFlight : before[static_cast<size_t>(r)])
          << "pass " << pass << " record " << r << " roll " << roll;
    }
    if (roll < 0.96F) {
      EXPECT_EQ(s.all_launched, launched_all_before) << "a failed roll changes nothing";
      continue;
    }
    ++successes;
    if (first_waiting >= 0) {
      // Eleven successes send off records 1 to 11. The report comes with the next success, which
      // finds nothing left to launch.
      EXPECT_FALSE(s.all_launched) << "not at the twelfth launch itself";
      EXPECT_NE(text_at(1, 3, 30), message);
      continue;
    }
    ++messages;
    EXPECT_TRUE(s.all_launched);
    EXPECT_EQ(text_at(1, 3, 30), message);
    EXPECT_EQ(text_at(1, 1, 2), "  ");
    EXPECT_EQ(p.screen.row, 2) << "the message ends its line";
    EXPECT_EQ(p.screen.column, 1);
    // Written again at every later success, in the same place.
    platform::locate(p, 1, 1);
  }
  EXPECT_GT(successes, 11);
  // Two messages are needed to show that the report is repeated and not given once.
  EXPECT_GE(messages, 2);
}

// ---- Flight -----------------------------------------------------------------------------------

// A sky holding only the records a test puts there; the launcher finds nothing to launch and
// writes its message in text row 1 (pixel rows 0 to 7, x 16 to 255).
class Flight : public test::BattleFixture {
 protected:
  void SetUp() override {
    start_battle();
    empty_sky();
    s.handicap = 0;
  }
  BattleEnd passes(int n) {
    BattleEnd end = BattleEnd::None;
    // Stops at the first pass that ends the battle, so a result of None also proves that all n
    // passes were run.
    for (int i = 0; i < n && end == BattleEnd::None; ++i) end = enemy_pass(p, s);
    return end;
  }
};

TEST_F(Flight, OnePointPerRowFromTheRowBelowTheOrigin) {
  put_missile(0, 290, 0, 0.5F, 5);
  ASSERT_EQ(passes(40), BattleEnd::None);
  EXPECT_EQ(record(0).y, 40.0F);
  EXPECT_EQ(record(0).x, 310.0F);
  EXPECT_EQ(count_colour(3, 280, 0, 319, 0), 0) << "the origin is never plotted";
  // The missile moves before it is plotted, so the first point is on row 1. The columns from 280
  // on keep clear of the launcher's message, which would add pixels of its own.
  for (int y = 1; y <= 40; ++y) {
    // 290.5 rounds to 291: halves away from zero.
    const int x = platform::round_to_int(290.0F + 0.5F * static_cast<float>(y));
    EXPECT_EQ(pixel(x, y), 3) << "row " << y;
    EXPECT_EQ(count_colour(3, 280, y, 319, y), 1) << "row " << y;
  }
  EXPECT_EQ(pixel(291, 1), 3);
  EXPECT_EQ(count_colour(3, 280, 41, 319, 150), 0);
}

TEST_F(Flight, SteepMissileReachesItsCityAfter160Steps) {
  put_missile(0, 20, 0, 268.0F / 160.0F, 5);
  ASSERT_EQ(passes(100), BattleEnd::None);
  // Below the launcher's message row, points 1 or 2 pixels apart across.
  int last_x = platform::round_to_int(20.0F + 8.0F * 268.0F / 160.0F);
  EXPECT_EQ(pixel(last_x, 8), 3);
  for (int y = 9; y <= 99; ++y) {
    int x = last_x;
    while (x < 320 && pixel(x, y) != 3) ++x;
    // At 1.675 columns per row the rounded positions advance by 1 or 2. Each search starts from
    // the point found in the row above.
    EXPECT_TRUE(x - last_x == 1 || x - last_x == 2) << "row " << y << " x " << x;
    last_x = x;
  }
  ASSERT_EQ(passes(59), BattleEnd::None);
  EXPECT_EQ(record(0).y, 159.0F);
  EXPECT_EQ(s.city_table[5].alive, 1);
  ASSERT_EQ(passes(1), BattleEnd::None);
  // The x is the sum of 160 float additions, so it is compared with a small tolerance and not
  // exactly.
  EXPECT_NEAR(record(0).x, 288.0F, 0.01F);
  EXPECT_EQ(record(0).state, kGone);
  EXPECT_EQ(s.city_table[5].alive, 0);
}

TEST_F(Flight, HandicapFiveMovesOnEverySixthPass) {
  s.handicap = 5;
  // The count can carry over between battles, and a leftover value would shorten the first wait.
  s.enemy_delay_count = 0;
  put_missile(0, 290, 20, 0, 5);
  const uint32_t random_before = p.random.x;
  ASSERT_EQ(passes(5), BattleEnd::None);
  EXPECT_EQ(record(0).y, 20.0F);
  // An unchanged generator shows that a skipped pass leaves out the launch roll too, not just the
  // movement.
  EXPECT_EQ(p.random.x, random_before) << "no launch roll in a pass without enemy action";
  ASSERT_EQ(passes(1), BattleEnd::None);
  EXPECT_EQ(record(0).y, 21.0F);
  ASSERT_EQ(passes(12), BattleEnd::None);
  EXPECT_EQ(record(0).y, 23.0F);
}

// ---- The split ------------------------------------------------------------------------------

TEST_F(Flight, SplitAtRow71IntoFourWarheads) {
  // Arms the split. The rows before the crossing are checked first: at row 70 nothing has happened
  // yet, and the next pass reaches 71.
  s.mirv_state = kMirvNone;
  s.all_launched = true;
  put_missile(0, 100, 0, 0, 4);
  ASSERT_EQ(passes(70), BattleEnd::None);
  EXPECT_EQ(s.mirv_state, kMirvNone);
  for (int r = 12; r < 16; ++r) EXPECT_EQ(record(r).state, kGone);
  EXPECT_TRUE(started_tones().empty());

  const uint32_t random_before = p.random.x;
  ASSERT_EQ(passes(1), BattleEnd::None);
  EXPECT_EQ(s.mirv_state, kMirvDone);
  EXPECT_EQ(s.mirv_source, 0);
  EXPECT_EQ(p.random.x, random_before) << "the split pass makes no launch roll";
  // Reading the tones also empties the list, which is why the same call further down can expect
  // silence from the following pass.
  const std::vector<machine::StartedTone> alert = started_tones();
  ASSERT_EQ(alert.size(), 1U);
  EXPECT_EQ(alert[0].entry.divisor, machine::divisor_for(50));
  EXPECT_EQ(alert[0].entry.length_units, 64) << "2 clock ticks";

  const int targets[] = {0, 1, 2, 3};
  for (int k = 0; k < 4; ++k) {
    const MissileRecord& w = record(12 + k);
    EXPECT_EQ(w.state, kInFlight);
    EXPECT_EQ(w.target, static_cast<float>(targets[k]));
    EXPECT_EQ(w.x, 100.0F);
    EXPECT_EQ(w.y, 71.0F);
    EXPECT_EQ(w.origin_x, 100.0F);
    EXPECT_EQ(w.origin_y, 71.0F);
    const float aim = s.city_table[static_cast<size_t>(targets[k])].x;
    // Warheads start from the source's position and spread their sideways travel over 90 steps,
    // not the 160 of a missile launched from the top.
    EXPECT_FLOAT_EQ(w.step_x, (aim - 100.0F) / 90.0F);
  }
  EXPECT_EQ(record(0).target, 4.0F) << "the source flies on at its own city";
  EXPECT_EQ(record(0).y, 71.0F);

  // The warheads move from the next enemy pass on; no second split.
  ASSERT_EQ(passes(1), BattleEnd::None);
  // The source is still below row 70 here, so the state kMirvDone is what keeps it from splitting
  // again.
  for (int r = 12; r < 16; ++r) EXPECT_EQ(record(r).y, 72.0F);
  EXPECT_TRUE(started_tones().empty());
  EXPECT_EQ(s.mirv_state, kMirvDone);
}

TEST_F(Flight, FirstRecordInIndexOrderSplitsWhenTwoCrossTogether) {
  s.mirv_state = kMirvNone;
  s.all_launched = true;
  // Both missiles go from row 70 to 71 in the same pass. The higher index is placed first, so the
  // result must come from the index and not the order of placing.
  put_missile(7, 250, 70, 0, 2);
  put_missile(3, 60, 70, 0, 0);
  ASSERT_EQ(passes(1), BattleEnd::None);
  EXPECT_EQ(s.mirv_source, 3);
  for (int k = 0; k < 4; ++k) {
    // The source aims at city 0, so cities 0 and 1 are left out and the warheads take 2 to 5.
    EXPECT_EQ(record(12 + k).target, static_cast<float>(2 + k)) << "warhead " << k;
    EXPECT_EQ(record(12 + k).x, 60.0F);
  }
}

TEST_F(Flight, NoSplitWhileNothingPassesRow70) {
  s.mirv_state = kMirvNone;
  s.all_launched = true;
  put_missile(0, 290, 0, 0, 5);
  ASSERT_EQ(passes(70), BattleEnd::None);
  // No pass runs between removing this missile and placing the next. With all launched and nothing
  // flying, such a pass would end the battle in victory.
  record(0).state = kGone;  // destroyed at row 70
  put_missile(1, 280, 0, 0, 5);
  ASSERT_EQ(passes(50), BattleEnd::None);
  EXPECT_EQ(s.mirv_state, kMirvNone);
  EXPECT_TRUE(started_tones().empty());
}

// ---- Strikes ----------------------------------------------------------------------------------

void expect_explosion_tones(const std::vector<machine::StartedTone>& tones) {
  // One tone for each ring from radius 6 to 36, rising by 3 with every ring: 3 * 6 + 36 = 54 for
  // the first and 144 for the last. A length of 32 is one clock tick.
  ASSERT_EQ(tones.size(), 31U);
  for (int k = 0; k < 31; ++k) {
    const int radius = 6 + k;
    EXPECT_EQ(tones[static_cast<size_t>(k)].entry.divisor, machine::divisor_for(3 * radius + 36))
        << "tone " << k;
    EXPECT_EQ(tones[static_cast<size_t>(k)].entry.length_units, 32) << "tone " << k;
  }
}

TEST_F(Flight, StrikeBurstsOnTheTargetCityAndThePassGoesOn) {
  s.all_launched = true;
  // One row short of the strike, with a trail that began at row 100. The line is drawn by hand
  // because the missile is set down at the end of its flight.
  put_missile(2, 144, 100, 0, 2).y = 159;
  platform::draw_line(p, platform::Point{144, 100}, {144, 159}, 3);
  put_missile(9, 290, 20, 0, 5);
  const int64_t start_us = h.now_us();

  ASSERT_EQ(passes(1), BattleEnd::None);
  expect_explosion_tones(started_tones());
  EXPECT_EQ(s.city_table[2].alive, 0);
  for (size_t i : {0U, 1U, 3U, 4U, 5U}) EXPECT_EQ(s.city_table[i].alive, 1) << "city " << i;
  EXPECT_EQ(record(2).state, kGone);
  EXPECT_EQ(record(9).y, 21.0F) << "the record after the strike moved in the same pass";
  EXPECT_EQ(count_colour(3, 144, 100, 144, 133), 0) << "the trail is erased";
  EXPECT_EQ(count_colour(2), 0) << "no red left when the rings are done";
  EXPECT_EQ(text_at(25, 17, 3), "WYN") << "the label stays";
  // In foreground mode the 31 tones hold the battle for 30 of their ticks.
  const int64_t tick_us = int64_t{1'000'000} * 65536 / machine::kTimerHz;
  EXPECT_NEAR(static_cast<double>(h.now_us() - start_us), 30.0 * tick_us, tick_us / 2.0);

  // The record that burst counted as in flight, so victory comes only in the next pass.
  record(9).state = kGone;
  EXPECT_EQ(passes(1), BattleEnd::Victory);
}

TEST_F(Flight, StrikeOnADestroyedCityChangesNoCity) {
  s.all_launched = true;
  s.city_table[4].alive = 0;
  // Copied after city 4 is marked destroyed, so the comparison covers that city as well as the
  // five that stand.
  const std::array<City, 6> cities = s.city_table;
  put_missile(0, 230, 159, 0.2F, 4);
  ASSERT_EQ(passes(1), BattleEnd::None);
  expect_explosion_tones(started_tones());
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(s.city_table[i].alive, cities[i].alive);
  EXPECT_EQ(record(0).state, kGone);
}

TEST_F(Flight, LastCityLostEndsThePassAtOnce) {
  for (City& c : s.city_table) c.alive = 0;
  s.city_table[0].alive = 1;
  // Records 0, 1 and 5 lie before, at and after the strike. Their rows afterwards show that the
  // pass works in index order and breaks off when the last city falls.
  put_missile(0, 290, 30, 0, 5);
  put_missile(1, 48, 159, 0, 0);
  put_missile(5, 280, 50, 0, 5);
  const uint32_t random_before = p.random.x;
  EXPECT_EQ(passes(1), BattleEnd::Defeat);
  EXPECT_EQ(s.city_table[0].alive, 0);
  EXPECT_EQ(record(0).y, 31.0F) << "records before the strike moved";
  EXPECT_EQ(record(5).y, 50.0F) << "records after the strike did not";
  EXPECT_EQ(record(5).state, kInFlight);
  EXPECT_EQ(p.random.x, random_before) << "no launch roll after a defeat";
  EXPECT_EQ(s.enemy_delay_count, 0);
}

// ---- Victory ----------------------------------------------------------------------------------

TEST_F(Flight, VictoryOnlyWhenAllLaunchedAndNothingFlies) {
  s.all_launched = false;
  EXPECT_EQ(passes(1), BattleEnd::None) << "the launcher has not reported yet";
  s.all_launched = true;
  put_missile(3, 290, 10, 0, 5);
  EXPECT_EQ(passes(1), BattleEnd::None) << "a record still in flight";
  record(3).state = kGone;
  s.handicap = 2;
  EXPECT_EQ(passes(1), BattleEnd::None) << "no victory test in a skipped pass";
  // With handicap 2 this is the second skipped pass; the third acts, finds the sky empty and gives
  // the victory. The earlier passes at handicap 0 left the count at 0.
  EXPECT_EQ(passes(1), BattleEnd::None);
  EXPECT_EQ(passes(1), BattleEnd::Victory);
}

}  // namespace
}  // namespace sg::game
