// The player's defence: the sight's keys and clamps, the interceptor and its blast, the kill test.
#include "game/defence/defence.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/program.hpp"
#include "game/support/battle_fixture.hpp"
#include "platform/graphics.hpp"

namespace sg::game {
namespace {

// ---- The lethal box -------------------------------------------------------------------------

struct BoxCase {
  int16_t warhead_size;
  float dx;  // missile x minus burst x
  float dy;  // missile y minus burst y
  bool hit;
};

// Each case places a missile relative to a fixed burst point. The table sits on both sides of the
// limits: size 5 hits at 5.5 sideways but misses at 6, and hits at 4 rows but misses at 5.
class LethalBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(LethalBox, HitsOnlyStrictlyInsideTheBox) {
  const BoxCase c = GetParam();
  const float target_x = 150;
  const float target_y = 80;
  MissileRecord m;
  m.state = kInFlight;
  // The offsets are added to whole coordinates, so a case such as 1.99 sideways for size 1 tests
  // the limit of 2 itself and not a rounded pixel position.
  m.x = target_x + c.dx;
  m.y = target_y + c.dy;
  EXPECT_EQ(in_lethal_box(m, target_x, target_y, c.warhead_size), c.hit)
      << "W=" << c.warhead_size << " dx=" << c.dx << " dy=" << c.dy;
}

// Sideways the box reaches W pixels (distance < W+1), up and down only W-1 (distance < W).
INSTANTIATE_TEST_SUITE_P(
    Edges, LethalBox,
    ::testing::Values(BoxCase{1, 0, 0, true}, BoxCase{1, 1, 0, true}, BoxCase{1, -1, 0, true},
                      BoxCase{1, 2, 0, false}, BoxCase{1, 0, 1, false}, BoxCase{1, 0, -1, false},
                      BoxCase{1, 1.99F, 0.5F, true}, BoxCase{5, 5, 0, true},
                      BoxCase{5, -5, 0, true}, BoxCase{5, 6, 0, false}, BoxCase{5, 5.5F, 0, true},
                      BoxCase{5, 0, 4, true}, BoxCase{5, 0, -4, true}, BoxCase{5, 0, 5, false},
                      BoxCase{5, 0, -5, false}, BoxCase{5, 5, 4, true}, BoxCase{5, 5, 5, false},
                      BoxCase{9, 9, 8, true}, BoxCase{9, -9, -8, true}, BoxCase{9, 10, 0, false},
                      BoxCase{9, 0, 9, false}, BoxCase{9, 9.9F, 8.9F, true}));

// A waiting record stands at y 0 and the burst point is never above y 10: out of every reach.
TEST(LethalBoxReach, NoWarheadReachesAWaitingRecord) {
  MissileRecord waiting;
  waiting.state = kWaiting;
  waiting.x = 100;
  waiting.y = 0;
  for (int16_t w = 1; w <= 9; ++w) {
    // The burst is directly below the record, so the rows alone decide. The gap is 10, and even
    // size 9 needs a distance under 9.
    EXPECT_FALSE(in_lethal_box(waiting, 100, 10, w)) << "warhead size " << w;
  }
}

// ---- Sight keys and clamps --------------------------------------------------------------------

TEST(SightControlList, ArrowScanCharactersAndEscOnlyCaseSensitive) {
  // Positions count from 1 in the order up, down, right, left, Esc, which leaves 0 free to mean a
  // key the sight ignores. The letters are the arrows' scan codes read as characters, for example
  // 72 is H.
  EXPECT_EQ(sight_control_position("H"), 1);
  EXPECT_EQ(sight_control_position("P"), 2);
  EXPECT_EQ(sight_control_position("M"), 3);
  EXPECT_EQ(sight_control_position("K"), 4);
  EXPECT_EQ(sight_control_position("\x1B"), 5);
  for (const char* other : {"h", "p", "m", "k", "A", " ", ";", "\r"}) {
    EXPECT_EQ(sight_control_position(other), 0) << "key " << static_cast<int>(other[0]);
  }
  // Built by length because a plain literal would end at its zero character and repeat the empty
  // case below.
  EXPECT_EQ(sight_control_position(std::string(1, '\0')), 0);
  // Empty text is what a pass without a key leaves in key_text. A plain substring search finds an
  // empty string at the very start, which would read as the up arrow, so this case has to give 0.
  EXPECT_EQ(sight_control_position(""), 0);
}

// One press of an arrow: the control position 1 to 4, the coordinate it starts from and the
// coordinate expected afterwards. The other axis is not listed because it has to stay put.
struct ClampCase {
  int position;
  float from;
  float to;
};

// The bounds in the table are 1 to 150 for y and 5 to 298 for x, with steps of 10. Up from 12
// gives 2, while up from 11 would give 1 anyway and up from 10 is pulled back to 1.
class SightClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(SightClamp, StepThenBound) {
  const ClampCase c = GetParam();
  GameState s;
  // Both axes get a known value first, so that the one the key does not touch can be compared with
  // it after the step.
  s.sight_x = 150;
  s.sight_y = 70;
  // Positions 1 and 2 are up and down and act on y; 3 and 4 are right and left and act on x.
  const bool vertical = c.position <= 2;
  (vertical ? s.sight_y : s.sight_x) = c.from;
  apply_sight_control(s, c.position);
  EXPECT_EQ(vertical ? s.sight_y : s.sight_x, c.to)
      << "position " << c.position << " from " << c.from;
  EXPECT_EQ(vertical ? s.sight_x : s.sight_y, vertical ? 150.0F : 70.0F) << "the other axis moved";
  EXPECT_EQ(s.launch_requested, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, SightClamp,
    ::testing::Values(ClampCase{1, 0, 1}, ClampCase{1, 10, 1}, ClampCase{1, 11, 1},
                      ClampCase{1, 12, 2}, ClampCase{1, 150, 140}, ClampCase{2, 0, 10},
                      ClampCase{2, 140, 150}, ClampCase{2, 141, 150}, ClampCase{2, 150, 150},
                      ClampCase{3, 100, 110}, ClampCase{3, 288, 298}, ClampCase{3, 290, 298},
                      ClampCase{3, 298, 298}, ClampCase{4, 100, 90}, ClampCase{4, 15, 5},
                      ClampCase{4, 10, 5}, ClampCase{4, 8, 5}, ClampCase{4, 5, 5}));

// Position 5 raises the launch flag and leaves the sight where it is. Drawing and firing belong to
// the pass that calls this function, so a bare GameState is enough here.
TEST(SightControl, EscRequestsALaunchAndOtherKeysDoNothing) {
  GameState s;
  s.sight_x = 40;
  s.sight_y = 60;
  apply_sight_control(s, 0);
  EXPECT_EQ(s.launch_requested, 0);
  EXPECT_EQ(s.sight_x, 40.0F);
  EXPECT_EQ(s.sight_y, 60.0F);
  apply_sight_control(s, 5);
  EXPECT_EQ(s.launch_requested, 1);
  EXPECT_EQ(s.sight_x, 40.0F);
  EXPECT_EQ(s.sight_y, 60.0F);
}

// ---- The sight on the screen ------------------------------------------------------------------

constexpr machine::Key kUp{0, 72};
constexpr machine::Key kDown{0, 80};
constexpr machine::Key kRight{0, 77};
constexpr machine::Key kLeft{0, 75};
// The character comes first and the scan code second. The arrows have character 0, so their text
// is taken from the scan code, while Esc has a character of its own.
constexpr machine::Key kEsc{27, 1};

// Starts a battle with an empty sky and measures the sight's image once, so that later tests can
// tell a complete image from a damaged one by its pixel count.
class Sight : public test::BattleFixture {
 protected:
  void SetUp() override {
    start_battle();
    empty_sky();
    // Has to be counted before any pass runs, because the first pass takes the image away from
    // (120, 100), where the battle setup put it.
    image_pixels = count_colour(3, 120, 100, 140, 120);
  }
  // Pixels of colour 3 in the 21 by 21 square with top-left corner (x, y).
  int image_at(int x, int y) const { return count_colour(3, x, y, x + 20, y + 20); }
  int image_pixels = 0;
};

TEST_F(Sight, FirstPassMovesTheImageToTheStartOfTheSky) {
  // Guards the comparisons that follow: with a blank image both counts would be 0 and finding the
  // image in its new place would prove nothing.
  ASSERT_GT(image_pixels, 30);
  sight_control_pass(p, s);
  EXPECT_EQ(s.key_text, "");
  EXPECT_EQ(s.sight_drawn_x, 100.0F);
  EXPECT_EQ(s.sight_drawn_y, 0.0F) << "sight_y is 0 in the first battle";
  EXPECT_EQ(image_at(120, 100), 0) << "removed from where setup placed it";
  EXPECT_EQ(image_at(100, 0), image_pixels);
  EXPECT_EQ(s.launch_requested, 0);
  EXPECT_EQ(s.abm_in_flight, 0);
  // A pass with no key takes the image away and puts it back in the same place.
  const auto before = m.video.pixels;
  // Drawing by exclusive-or twice in one place restores the pixels. The whole screen is compared,
  // so a stray pixel left by an unequal pair of draws would show up anywhere.
  sight_control_pass(p, s);
  EXPECT_EQ(m.video.pixels, before);
}

TEST_F(Sight, OneKeyActsPerPassAndTheRestAreLost) {
  h.type_key(kRight);
  h.type_key(kRight);
  h.type_key(kDown);
  // The oldest key acts and the queue is then emptied, which keeps held-down keys from piling up:
  // the sight moves 10 to the right and neither the second arrow nor the down key has any effect.
  sight_control_pass(p, s);
  EXPECT_EQ(s.sight_x, 110.0F);
  EXPECT_EQ(s.sight_y, 0.0F);
  EXPECT_EQ(s.key_text, "M");
  EXPECT_TRUE(m.keys.empty());
  sight_control_pass(p, s);
  EXPECT_EQ(s.sight_x, 110.0F);
  EXPECT_EQ(s.sight_y, 0.0F);
  EXPECT_EQ(s.key_text, "");
  EXPECT_EQ(image_at(110, 0), image_pixels);
}

// Both halves queue the same two keys in opposite order. Whichever was typed first decides the
// pass, so an arrow ahead of Esc costs the player the launch.
TEST_F(Sight, ArrowJustBeforeEscCancelsTheLaunch) {
  h.type_key(kRight);
  h.type_key(kEsc);
  sight_control_pass(p, s);
  EXPECT_EQ(s.sight_x, 110.0F);
  EXPECT_EQ(s.abm_in_flight, 0);
  EXPECT_EQ(s.launch_requested, 0);
  EXPECT_EQ(count_colour(2), 0) << "no blast";

  h.type_key(kEsc);
  h.type_key(kRight);
  sight_control_pass(p, s);
  EXPECT_EQ(s.sight_x, 110.0F) << "the arrow after Esc is lost";
  EXPECT_EQ(s.abm_in_flight, 1);
}

// The key typed, the text it must leave in key_text, and the sight position and launch flag
// expected after it.
struct KeyCase {
  machine::Key key;
  const char* key_text;
  float x;  // from (100, 50)
  float y;
  int16_t launch;
};

// The parameter comes through WithParamInterface because Sight already derives from the test base
// class. TestWithParam would bring in a second copy of that base.
class SightKeys : public Sight, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SightKeys, KeyMovesOrLaunches) {
  const KeyCase c = GetParam();
  // Starts away from the bounds. From the first battle's y of 0, the up arrow would show the clamp
  // and not a full step.
  s.sight_y = 50;
  h.type_key(c.key);
  // Calls the key handler alone. A whole pass would go on to fire the interceptor and clear
  // launch_requested, so the flag raised by Esc could not be seen.
  handle_sight_key(p, s);
  EXPECT_EQ(s.key_text, c.key_text);
  EXPECT_EQ(s.sight_x, c.x);
  EXPECT_EQ(s.sight_y, c.y);
  EXPECT_EQ(s.launch_requested, c.launch);
}

// Shifted H, P, M and K are the arrows' scan-code characters; the lower-case letters are not.
INSTANTIATE_TEST_SUITE_P(
    Keys, SightKeys,
    ::testing::Values(KeyCase{kUp, "H", 100, 40, 0}, KeyCase{kDown, "P", 100, 60, 0},
                      KeyCase{kRight, "M", 110, 50, 0}, KeyCase{kLeft, "K", 90, 50, 0},
                      KeyCase{{'H', 35}, "H", 100, 40, 0}, KeyCase{{'P', 25}, "P", 100, 60, 0},
                      KeyCase{{'M', 50}, "M", 110, 50, 0}, KeyCase{{'K', 37}, "K", 90, 50, 0},
                      KeyCase{{'h', 35}, "h", 100, 50, 0}, KeyCase{{'p', 25}, "p", 100, 50, 0},
                      KeyCase{{'m', 50}, "m", 100, 50, 0}, KeyCase{{'k', 37}, "k", 100, 50, 0},
                      KeyCase{{0, 59}, ";", 100, 50, 0}, KeyCase{{13, 28}, "\r", 100, 50, 0},
                      KeyCase{kEsc, "\x1B", 100, 50, 1}));

// ---- Launch and blast ---------------------------------------------------------------------------

TEST_F(Sight, LaunchDrawsTheTrailParksTheSightAndStartsTheBlast) {
  s.sight_y = 50;
  h.type_key(kEsc);
  sight_control_pass(p, s);
  // The burst point is the centre of the 21 by 21 image, 10 right of and 10 below its corner:
  // (100, 50) aims at (110, 60).
  EXPECT_EQ(s.target_x, 110.0F);
  EXPECT_EQ(s.target_y, 60.0F);
  EXPECT_EQ(s.abm_in_flight, 1);
  EXPECT_EQ(s.launch_requested, 0);
  EXPECT_EQ(s.blast_radius, 2.0F);
  // Parked at (158, 150), the image has its centre on (168, 160), the point where the trail
  // starts.
  EXPECT_EQ(s.sight_drawn_x, 158.0F);
  EXPECT_EQ(s.sight_drawn_y, 150.0F);
  EXPECT_EQ(s.sight_x, 100.0F) << "the keys' position is kept for after the blast";
  EXPECT_EQ(s.sight_y, 50.0F);
  // The trail from (168, 160): y is the major axis, its middle pixel 29 to the left.
  EXPECT_EQ(pixel(139, 110), 3);
  EXPECT_EQ(pixel(110, 60), 3);
  // The first ring, radius 2, in red.
  EXPECT_EQ(pixel(108, 60), 2);
  EXPECT_EQ(pixel(112, 60), 2);
  // Equal counts for the whole screen and for the 5 by 5 square about the burst point mean that no
  // red lies outside the first ring.
  EXPECT_EQ(count_colour(2, 0, 0, 319, 199), count_colour(2, 108, 58, 112, 62));
}

// The trail is drawn first; then the image leaves the burst point and is parked on the launch
// site, both by exclusive-or, so the trail is cut wherever the image's pixels lie on it. The
// whole picture is checked against that order, worked out from the drawings made one by one.
TEST_F(Sight, LaunchCutsTheTrailWhereTheImageLiesOnIt) {
  s.sight_y = 50;
  h.type_key(kEsc);
  // The key and the redraw are run separately here so that the picture just before the launch can
  // be copied. A whole pass would go straight on to fire.
  handle_sight_key(p, s);
  redraw_sight(p, s);
  ASSERT_EQ(image_at(100, 50), image_pixels);
  machine::Video expected = m.video;
  launch_interceptor(p, s);

  using platform::Point;
  // Each drawing is made on a screen of its own, where a non-zero pixel marks exactly what that
  // call touches. The launch picture can then be rebuilt without calling launch_interceptor.
  const machine::Video trail = test::drawn_alone([](platform::Platform& q) {
    platform::draw_line(q, Point{168, 160}, {110, 60}, 3);
  });
  const machine::Video image = test::drawn_alone([this](platform::Platform& q) {
    platform::place_sprite(q, {0, 0}, s.sight_sprite);
  });
  const machine::Video ring = test::drawn_alone([](platform::Platform& q) {
    platform::draw_circle(q, {110, 60}, 2, 2);
  });
  int cut_at_burst = 0;
  int cut_at_park = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The trail is plotted plainly, replacing what was there. This has to come before the
      // exclusive-or steps, since the cuts appear only where the image meets trail pixels already
      // set.
      if (trail.pixel(x, y) != 0) expected.pixel(x, y) = 3;
    }
  }
  for (int dy = 0; dy < 21; ++dy) {
    for (int dx = 0; dx < 21; ++dx) {
      const uint8_t bits = image.pixel(dx, dy);
      if (bits == 0) continue;
      cut_at_burst += trail.pixel(100 + dx, 50 + dy) != 0 ? 1 : 0;
      cut_at_park += trail.pixel(158 + dx, 150 + dy) != 0 ? 1 : 0;
      // Where image bits of 3 meet the trail's 3 the result is 0, a gap. On the old spot this also
      // removes the image, and on a blank part of the launch site 0 becomes 3 and the image
      // appears.
      expected.pixel(100 + dx, 50 + dy) ^= bits;
      expected.pixel(158 + dx, 150 + dy) ^= bits;
    }
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (ring.pixel(x, y) != 0) expected.pixel(x, y) = 2;
    }
  }
  // If the trail missed the image in either place, a different drawing order could give the same
  // picture, so both crossings must exist for the comparison to mean anything.
  ASSERT_GT(cut_at_burst, 0) << "the trail must cross the image at the burst point";
  ASSERT_GT(cut_at_park, 0) << "and on the launch site";
  int differing = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Every differing pixel is counted but only the first five are reported, so a misplaced
      // drawing does not flood the log.
      if (m.video.pixel(x, y) != expected.pixel(x, y) && ++differing <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int{m.video.pixel(x, y)}
                      << ", expected " << int{expected.pixel(x, y)};
      }
    }
  }
  EXPECT_EQ(differing, 0) << "trail, image away, image parked, first ring: in that order";
}

TEST_F(Sight, BlastGrowsForTenPassesAndIsWipedWithItsTrail) {
  s.sight_y = 50;
  h.type_key(kEsc);
  sight_control_pass(p, s);
  // The launch pass has already drawn radius 2. Eight steps bring it to 10 and the ninth, below,
  // ends the blast at 11, which makes ten passes in all.
  for (int radius = 3; radius <= 10; ++radius) {
    blast_step(p, s);
    EXPECT_EQ(s.blast_radius, static_cast<float>(radius));
    EXPECT_EQ(s.abm_in_flight, 1);
    EXPECT_EQ(pixel(110 + radius, 60), 2) << "ring " << radius;
    EXPECT_EQ(pixel(110 - radius, 60), 2) << "ring " << radius;
  }
  blast_step(p, s);
  EXPECT_EQ(s.blast_radius, 11.0F);
  EXPECT_EQ(s.abm_in_flight, 0);
  EXPECT_EQ(count_colour(2), 0) << "the ring of radius 11 goes in the pass it is drawn";
  EXPECT_EQ(count_colour(0, 99, 50, 121, 70), 23 * 21) << "the erase box";
  EXPECT_EQ(pixel(139, 110), 0) << "the trail";
  // Stops at row 149 because the sight stays parked from row 150 down and is also drawn in colour
  // 3.
  EXPECT_EQ(count_colour(3, 0, 0, 319, 149), 0) << "nothing left in the sky";
}

// The end of a blast over a busy sky (every pixel colour 1): exactly the trail's line and the
// 23 by 21 block about the burst point go to 0, and nothing else changes.
struct EraseCase {
  float target_x;
  float target_y;
  // The corners are x - 11, y - 10, x + 11 and y + 10, each rounded by itself. For (150.5, 80.5)
  // the left edge 139.5 becomes 140 and the right edge 161.5 becomes 162, so the width stays 23.
  int left, top, right, bottom;  // the block, both corners included
};

class EndBlast : public test::BattleFixture, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(EndBlast, WipesTheTrailAndExactlyItsBlock) {
  const EraseCase c = GetParam();
  start_battle();
  empty_sky();
  // A sky filled with 1 turns every erased pixel into a visible 0; on a blank screen an erase that
  // was too large would go unnoticed.
  m.video.pixels.fill(1);
  s.target_x = c.target_x;
  s.target_y = c.target_y;
  s.abm_in_flight = 1;
  end_blast(p, s);
  EXPECT_EQ(s.abm_in_flight, 0);

  const machine::Video trail = test::drawn_alone([&c](platform::Platform& q) {
    platform::draw_line(q, platform::Point{168, 160},
                        {platform::round_to_int(c.target_x), platform::round_to_int(c.target_y)},
                        3);
  });
  int differing = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool in_block = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
      const int expected = in_block || trail.pixel(x, y) != 0 ? 0 : 1;
      if (pixel(x, y) != expected && ++differing <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int{pixel(x, y)};
      }
    }
  }
  EXPECT_EQ(differing, 0);
  // These two check the table itself, so a mistyped corner is reported as such and not just as
  // differing pixels.
  EXPECT_EQ(c.right - c.left + 1, 23);
  EXPECT_EQ(c.bottom - c.top + 1, 21);
}

// Burst points at the extremes the sight allows, and one between pixels (each corner rounded).
INSTANTIATE_TEST_SUITE_P(BurstPoints, EndBlast,
                         ::testing::Values(EraseCase{110, 60, 99, 50, 121, 70},
                                           EraseCase{15, 10, 4, 0, 26, 20},
                                           EraseCase{308, 160, 297, 150, 319, 170},
                                           EraseCase{150.5F, 80.5F, 140, 71, 162, 91}));

// ---- Kills --------------------------------------------------------------------------------------

class Kill : public test::BattleFixture {
 protected:
  void SetUp() override {
    start_battle();
    empty_sky();
    s.target_x = 150;
    s.target_y = 80;
    // With size 3 a hit needs less than 4 columns and less than 3 rows from (150, 80). The score
    // starts at 20 to show that a kill adds to it.
    s.warhead_size = 3;
    s.score = 20;
  }
  // A missile from (origin_x, 0) now at (x, y), its trail drawn.
  void put_flown(int r, float origin_x, float x, float y) {
    // The step is the sideways travel per row, worked back from where the missile ended up: from
    // 140 to 153 in 82 rows is 13/82. The division means y must not be 0.
    MissileRecord& m_r = put_missile(r, origin_x, 0, (x - origin_x) / y, 0);
    m_r.x = x;
    m_r.y = y;
    platform::draw_line(p, platform::Point{static_cast<int>(origin_x), 0},
                        {platform::round_to_int(x), platform::round_to_int(y)}, 3);
  }
};

TEST_F(Kill, HitScoresTenMinusWarheadSizeWithTheMelodyInTheBackground) {
  // 3 columns and 2 rows from the burst point, the farthest whole-pixel offset that size 3 still
  // hits. The score gains 10 - 3 = 7.
  put_flown(4, 140, 153, 82);
  const int64_t start_us = h.now_us();
  kill_test(p, s);
  EXPECT_EQ(record(4).state, kGone);
  EXPECT_EQ(s.score, 27.0F);
  EXPECT_EQ(count_colour(3, 0, 0, 319, 90), 0) << "the missile's trail is erased";
  EXPECT_TRUE(p.music.background);
  EXPECT_EQ(h.now_us(), start_us) << "the melody does not hold the battle";
  const std::vector<machine::StartedTone> tones = started_tones();
  ASSERT_EQ(tones.size(), 1U) << "only the first note has started";
  EXPECT_EQ(tones[0].entry.divisor, machine::divisor_for(73));
  EXPECT_EQ(tones[0].entry.length_units, 63);
  EXPECT_EQ(m.tones.queued(), 7U) << "the other notes and gaps wait in the queue";
}

TEST_F(Kill, TwoInTheBoxOnlyTheLowerIndexDies) {
  // Index 9 is filled before index 2, so the order of filling cannot be mistaken for the order of
  // the search.
  put_flown(9, 200, 149, 79);
  put_flown(2, 100, 151, 81);
  record(1) = record(2);
  record(1).state = kGone;  // a gone record in the box is passed over
  kill_test(p, s);
  EXPECT_EQ(record(2).state, kGone);
  EXPECT_EQ(record(9).state, kInFlight);
  EXPECT_EQ(s.score, 27.0F) << "scored once";
}

TEST_F(Kill, MissLeavesEverythingAlone) {
  put_flown(0, 150, 150, 83);  // straight below at exactly W
  put_flown(1, 100, 146, 80);  // level, W + 1 to the side
  const auto before = m.video.pixels;
  kill_test(p, s);
  EXPECT_EQ(record(0).state, kInFlight);
  EXPECT_EQ(record(1).state, kInFlight);
  EXPECT_EQ(s.score, 20.0F);
  EXPECT_TRUE(started_tones().empty());
  EXPECT_FALSE(p.music.background);
  EXPECT_EQ(m.video.pixels, before);
}

// ---- Whole passes -------------------------------------------------------------------------------

class Interception : public Sight {
 protected:
  void SetUp() override {
    Sight::SetUp();
    s.handicap = 0;
    // With the launcher finished, an empty sky would end the battle in victory, so the tests that
    // run on after a kill or through a whole blast keep a missile flying.
    s.all_launched = true;
    s.sight_y = 50;  // aims at (110, 60)
  }
  void run_passes(int n) {
    // A failed ASSERT leaves this helper but not the test that called it, so the checks after a
    // call still run; the pass number tells where the battle ended.
    for (int i = 0; i < n; ++i) ASSERT_EQ(battle_pass(p, s), Phase::Battle) << "pass " << i;
  }
};

// The kill test sees the missile 9 rows lower than at the aim: at handicap 0 it moved in passes
// L to L+8.
TEST_F(Interception, MissileThatMovedOutOfTheBoxIsMissed) {
  // Aimed at row 60 while the missile is there, the kill test of the tenth pass finds it on row
  // 69. The distance 9 is not below 9, and the enemy's move later in that pass takes it to 70.
  s.warhead_size = 9;
  put_missile(0, 110, 0, 0, 1).y = 60;
  h.type_key(kEsc);
  run_passes(10);
  EXPECT_EQ(s.abm_in_flight, 0);
  EXPECT_EQ(record(0).state, kInFlight);
  EXPECT_EQ(record(0).y, 70.0F);
  EXPECT_EQ(s.score, 0.0F);
}

TEST_F(Interception, MissileThatEntersTheBoxJustBeforeTheEndIsHit) {
  s.warhead_size = 1;
  // Nine moves bring the missile from 51 to 60, exactly the burst row, when the kill test runs. At
  // the aim it was 9 rows away, far outside the reach of size 1.
  put_missile(0, 110, 0, 0, 1).y = 51;
  put_missile(1, 290, 0, 0, 5).y = 20;  // keeps the battle going after the kill
  h.type_key(kEsc);
  run_passes(10);
  EXPECT_EQ(record(0).state, kGone);
  EXPECT_EQ(s.score, 9.0F);
  EXPECT_EQ(record(1).y, 30.0F);
}

TEST_F(Interception, KeysDuringTheBlastWaitThenOnlyTheOldestActs) {
  put_missile(0, 290, 0, 0, 5);
  h.type_key(kEsc);
  // Three of the blast's ten passes are used up here, so the keys typed next have to wait through
  // the seven that remain.
  run_passes(3);
  h.type_key(kRight);
  h.type_key(kDown);
  h.type_key(kEsc);
  run_passes(7);
  EXPECT_EQ(s.abm_in_flight, 0);
  EXPECT_EQ(s.sight_x, 100.0F) << "no key read during the blast";
  EXPECT_EQ(s.sight_drawn_x, 158.0F) << "the image stays parked on the launch site";
  run_passes(1);
  EXPECT_EQ(s.sight_x, 110.0F);
  EXPECT_EQ(s.sight_y, 50.0F);
  EXPECT_EQ(s.abm_in_flight, 0) << "the Esc behind the arrow was discarded";
  EXPECT_EQ(s.sight_drawn_x, 110.0F);
  EXPECT_EQ(image_at(110, 50), image_pixels);
}

TEST_F(Interception, BlastAbandonedWhenTheBattleEnds) {
  for (City& c : s.city_table) c.alive = 0;
  s.city_table[0].alive = 1;
  // One row above its strike on the last living city, so the pass that fires the interceptor also
  // loses the battle: the defence acts first, then the enemy.
  put_missile(0, 48, 0, 0, 0).y = 159;
  h.type_key(kEsc);
  ASSERT_EQ(battle_pass(p, s), Phase::Defeat);
  EXPECT_EQ(s.abm_in_flight, 1) << "the blast was under way";
  start_battle();
  EXPECT_EQ(s.abm_in_flight, 0);
  EXPECT_EQ(count_colour(2), 0) << "the new battle starts on a cleared screen";
  // Taken after the restart and compared after one pass. If the old blast were still running, that
  // pass would draw another ring and raise the radius by 1.
  const float radius = s.blast_radius;
  ASSERT_EQ(battle_pass(p, s), Phase::Battle);
  EXPECT_EQ(s.blast_radius, radius) << "the first pass is a sight pass";
  EXPECT_EQ(s.sight_drawn_x, 100.0F);
  // The sight's own position survives the new battle: y is still the 50 set before the defeat, not
  // the first battle's 0.
  EXPECT_EQ(s.sight_drawn_y, 50.0F);
}

}  // namespace
}  // namespace sg::game
