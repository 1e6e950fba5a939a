// The enemy: the missile table, launches, flight, the split and the strikes on cities.
#include "game/enemy/enemy.hpp"

#include <cmath>
#include <cstddef>

#include "game/drawing.hpp"
#include "platform/graphics.hpp"
#include "platform/numbers.hpp"
#include "platform/screen.hpp"
#include "platform/sound.hpp"

namespace sg::game {

namespace {

constexpr int kFirstWarhead = kMissiles;
constexpr int kRecords = kMissileRecords;
constexpr float kLaunchRoll = 0.96F;
// Missiles start at a whole x from 20 to 299, the width of 280 pixels drawn at random.
constexpr float kStartLeft = 20;
constexpr float kStartRange = 280;
constexpr float kSplitHeight = 70;
constexpr float kGroundHeight = 159;
constexpr int kExplosionY = 160;
constexpr float kMissileSteps = 160;
constexpr float kWarheadSteps = 90;
constexpr int kTrailColour = 3;
constexpr int kRingColour = 2;
constexpr int kEraseColour = 0;

// The split's alert: one low tone.
constexpr int kSplitAlertHz = 50;
constexpr float kSplitAlertTicks = 2;

// A strike: rings of radius 6 to 29 in red, each wiped five steps later by a ring in colour 0,
// which runs on to radius 31; every step sounds one tick of 3 Hz per pixel of radius above 36 Hz
// (54 to 144 Hz).
constexpr int kStrikeFirstRadius = 6;
constexpr int kStrikeLastRedRadius = 29;
constexpr int kStrikeWipeLag = 5;
constexpr int kStrikeLastRadius = 36;
constexpr float kStrikeHzPerRadius = 3;
constexpr float kStrikeBaseHz = 36;
constexpr float kStrikeToneTicks = 1;

MissileRecord& record(GameState& s, int r) {
  return s.missile_table[static_cast<std::size_t>(r)];
}
City& city(GameState& s, int i) {
  return s.city_table[static_cast<std::size_t>(i)];
}

// One step of a record in flight, leaving one trail point in the new row.
void move_missile(platform::Platform& p, MissileRecord& m) {
  m.x = m.x + m.step_x;
  m.y = m.y + 1;
  platform::set_pixel(p, rounded(m.x, m.y), kTrailColour);
}

}  // namespace

bool pace_enemy(int16_t handicap, int16_t& enemy_delay_count) {
  if (handicap > enemy_delay_count) {
    ++enemy_delay_count;
    return false;
  }
  enemy_delay_count = 0;
  return true;
}

std::array<int, 4> split_targets(int target) {
  std::array<int, 4> targets{};
  int w = target + 1;
  for (int& t : targets) {
    w = w + 1;
    if (w >= kCities) w = w - kCities;
    t = w;
  }
  return targets;
}

void init_missile_table(platform::Platform& p, GameState& s) {
  // The start points are the first draws after the battle's seeding.
  for (int r = 0; r < kMissiles; ++r) {
    MissileRecord& m = record(s, r);
    m.state = kWaiting;
    m.origin_x = std::floor(platform::random_fraction(p.random, 1.0F) * kStartRange) + kStartLeft;
    m.x = m.origin_x;
    m.origin_y = 0;
    m.y = 0;
  }
  for (int r = 0; r < kMissiles; ++r) {
    MissileRecord& m = record(s, r);
    // Missiles 0 to 5 aim at cities 0 to 5, and 6 to 11 at them again.
    const int target = r < kCities ? r : r - kCities;
    m.target = static_cast<float>(target);
    m.step_x = (static_cast<float>(city(s, target).x) - m.origin_x) / kMissileSteps;
  }
  for (int r = kFirstWarhead; r < kRecords; ++r) record(s, r).state = kGone;
  record(s, 0).state = kInFlight;
  s.all_launched = false;
}

void launch_step(platform::Platform& p, GameState& s) {
  if (platform::random_fraction(p.random, 1.0F) < kLaunchRoll) return;
  for (int r = 1; r < kMissiles; ++r) {
    MissileRecord& m = record(s, r);
    if (m.state == kWaiting) {
      m.state = kInFlight;
      return;
    }
  }
  // The text's spelling is the game's own.
  write_at(p, 1, 3, "ENEMY HAS LAUNCHED ALL MISSLES");
  s.all_launched = true;
}

BattleEnd enemy_pass(platform::Platform& p, GameState& s) {
  if (!pace_enemy(s.handicap, s.enemy_delay_count)) return BattleEnd::None;

  s.idle_count = 0;
  for (int r = 0; r < kRecords; ++r) {
    MissileRecord& m = record(s, r);
    if (m.state != kInFlight) {
      ++s.idle_count;
      continue;
    }
    move_missile(p, m);
    if (m.y > kGroundHeight) {
      // The last city gone: the rest of the pass is abandoned.
      if (!strike_city(p, s, r)) return BattleEnd::Defeat;
    }
    if (m.y > kSplitHeight && s.mirv_state == kMirvNone) {
      s.mirv_state = kMirvPending;
      s.mirv_source = static_cast<int16_t>(r);
      platform::sound_tone(p, kSplitAlertHz, kSplitAlertTicks);
    }
  }

  // A record that burst in this pass still counted as in flight above.
  if (s.all_launched && s.idle_count == kRecords) return BattleEnd::Victory;

  if (s.mirv_state == kMirvPending) {
    split_missile(s);
  } else {
    launch_step(p, s);
  }
  return BattleEnd::None;
}

bool strike_city(platform::Platform& p, GameState& s, int r) {
  MissileRecord& m = record(s, r);
  const int cx = platform::round_to_int(m.x);
  for (int radius = kStrikeFirstRadius; radius <= kStrikeLastRadius; ++radius) {
    if (radius <= kStrikeLastRedRadius) {
      platform::draw_circle(p, {cx, kExplosionY}, radius, kRingColour);
    }
    platform::draw_circle(p, {cx, kExplosionY}, radius - kStrikeWipeLag, kEraseColour);
    const auto r_real = static_cast<float>(radius);
    platform::sound_tone(p, platform::round_to_int(kStrikeHzPerRadius * r_real + kStrikeBaseHz),
                         kStrikeToneTicks);
  }
  // The city aimed at is hit, wherever the missile came down.
  city(s, platform::round_to_int(m.target)).alive = 0;
  platform::draw_line(p, rounded(m.origin_x, m.origin_y), rounded(m.x, m.y), kEraseColour);
  m.state = kGone;
  for (const City& c : s.city_table) {
    if (c.alive == 1) return true;
  }
  return false;
}

void split_missile(GameState& s) {
  const MissileRecord source = record(s, s.mirv_source);
  const std::array<int, 4> targets = split_targets(platform::round_to_int(source.target));
  for (int k = 0; k < 4; ++k) {
    MissileRecord& m = record(s, kFirstWarhead + k);
    const int w = targets[static_cast<std::size_t>(k)];
    m.state = kInFlight;
    m.target = static_cast<float>(w);
    m.x = source.x;
    m.y = source.y;
    m.origin_x = source.x;
    m.origin_y = source.y;
    m.step_x = (static_cast<float>(city(s, w).x) - m.origin_x) / kWarheadSteps;
  }
  s.mirv_state = kMirvDone;
}

}  // namespace sg::game
