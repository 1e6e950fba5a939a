// The game's variables, shared by all its routines. Each is 0 or empty at program start (the city
// shapes too: setup_battle gives them their drawing strings). Two names are the game's own
// abbreviations, spelled out here once: an ABM is an anti-ballistic missile (the player's
// interceptor), a MIRV a missile with several independently targeted warheads (the enemy's one
// split a battle).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/draw_macro.hpp"

namespace sg::game {

struct City {
  int16_t alive = 0;  // 1 standing, 0 destroyed
  int16_t x = 0;      // the x that missiles aimed at this city steer for
};

// Seven single-precision reals, in this order.
struct MissileRecord {
  float state = 0;  // 0 gone, 1 in flight, 2 waiting
  float target = 0;
  float x = 0;
  float y = 0;
  float step_x = 0;
  float origin_x = 0;
  float origin_y = 0;
};

constexpr float kGone = 0;
constexpr float kInFlight = 1;
constexpr float kWaiting = 2;

// The enemy's records: its missiles, then the warheads of the battle's one split.
constexpr int kMissiles = 12;
constexpr int kWarheads = 4;
constexpr int kMissileRecords = kMissiles + kWarheads;

// The one split of a battle.
constexpr int16_t kMirvNone = 0;
constexpr int16_t kMirvPending = 123;
constexpr int16_t kMirvDone = -1;

// The sight image: a square of 21 by 21 pixels whose centre lies 10 right of and below its
// top-left corner.
constexpr int kSightSize = 21;
constexpr int kSightCentre = kSightSize / 2;
// Its sprite: a 4-byte header, then a row of 2 bits a pixel rounded up to whole bytes for each
// pixel row: 130 bytes. The game keeps it in a buffer of 134; the last four are never written.
constexpr int kSightSpriteImageBytes = 4 + kSightSize * ((2 * kSightSize + 7) / 8);
constexpr int kSightSpriteBytes = kSightSpriteImageBytes + 4;
static_assert(kSightSpriteImageBytes == 130);

// Six cities, 48 pixels apart, the first aimed at x = 48.
constexpr int kCities = 6;
constexpr float kCitySpacing = 48;

struct GameState {
  // Kept for the whole run.
  int16_t handicap = 0;
  int16_t warhead_size = 0;
  float score = 0;
  float high_score = 0;
  int16_t abm_in_flight = 0;
  std::string key_text;
  float cycle_count = 0;  // the intro's flash cycles

  // Battlefield.
  std::array<City, kCities> city_table{};
  std::array<uint8_t, kSightSpriteBytes> sight_sprite{};
  // The city shapes: text variables kept by the platform, which the skyline's "X" executes;
  // setup_battle assigns their drawing strings.
  platform::TextVariable city_shape_a;
  platform::TextVariable city_shape_b;
  platform::TextVariable city_shape_c;

  // Enemy.
  std::array<MissileRecord, kMissileRecords> missile_table{};
  bool all_launched = false;
  int16_t enemy_delay_count = 0;
  int16_t mirv_state = kMirvNone;
  int16_t mirv_source = 0;
  int idle_count = 0;

  // Defence.
  float sight_x = 0;
  float sight_y = 0;
  float sight_drawn_x = 0;
  float sight_drawn_y = 0;
  int16_t launch_requested = 0;
  float target_x = 0;
  float target_y = 0;
  float blast_radius = 0;
};

// Every variable as one JSON object, keyed by the game's own names.
std::string state_json(const GameState& s);

}  // namespace sg::game
