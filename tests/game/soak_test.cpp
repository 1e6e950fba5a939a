// A long run of the whole program in one call of program_start: a player made of a seeded
// generator plays battle after battle, pressing random keys and sometimes aiming. After every pass
// and at every end screen the game's state must be one the rules allow, and memory must stay flat.
//
// SG_SOAK_BATTLES sets the number of battles (default 1000), SG_SOAK_SEED the player's seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "game/flow/program.hpp"
#include "game/state.hpp"
#include "machine/machine.hpp"
#include "platform/fatal.hpp"
#include "platform/platform.hpp"
#include "support/keys.hpp"
#include "support/test_host.hpp"

namespace sg::game {
namespace {

using machine::Key;
using namespace testing::keys;

constexpr int kDefaultBattles = 1000;
constexpr uint32_t kDefaultSeed = 1984;
// The memory figure is taken after this many battles, once every buffer has found its size.
constexpr int kMemoryBaselineBattle = 100;
constexpr long kMemoryMarginKib = 2048;
// AddressSanitizer holds freed memory back in its quarantine, so resident memory grows under it
// whatever the program does; its leak checker watches memory there instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentMemoryMeaningful = false;
#else
constexpr bool kResidentMemoryMeaningful = true;
#endif
#else
constexpr bool kResidentMemoryMeaningful = true;
#endif
// A battle lasts a few hundred passes at handicap 0 and ten times as many at handicap 9.
constexpr int kMaxPassesPerBattle = 200'000;
constexpr int kMaxReportedFailures = 20;

long env_number(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return (end != nullptr && *end == '\0' && value > 0) ? value : fallback;
}

// Resident memory of this process in KiB, from the kernel's own account; -1 if unknown.
long resident_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

bool whole(float v) {
  return std::floor(v) == v;
}

// A check whose message is only put together when it fails: the checks run after every pass.
#define SOAK_EXPECT(condition, message) \
  do {                                  \
    if (!(condition)) fail(message);    \
  } while (false)

// Thrown by the player to stop a run that has gone wrong beyond use.
struct SoakAborted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The player. It answers each prompt once it shows, as a person would, and between battle passes
// presses keys: random ones, or in an aiming battle the keys that steer the sight under the most
// advanced missile and fire. It watches the state after every pass and at every end screen.
class SoakPlayer : public sg::testing::TestHost {
 public:
  SoakPlayer(machine::Machine& m, const GameState& s, uint32_t seed, int battles)
      : TestHost(m), machine_(m), s_(s), seed_(seed), battles_wanted_(battles), rng_(seed) {
    pass_period_us = 1;
    // Each run starts at another second of the day, and so seeds its first battle differently.
    start_time = {static_cast<uint8_t>(roll(24)), static_cast<uint8_t>(roll(60)),
                  static_cast<uint8_t>(roll(60)), 0};
  }

  // Figures for the report.
  int battles_ended = 0;
  int defeats = 0;
  int victories = 0;
  int briefings = 0;
  int handicap_prompts = 0;
  int total_kills = 0;
  int64_t total_passes = 0;
  int max_passes = 0;
  long rss_baseline_kib = -1;
  long rss_end_kib = -1;
  int failures = 0;

  void pace_pass() override {
    TestHost::pace_pass();
    // The log of started tones is for the host to read, as the headless host does at every poll;
    // left alone it fills up to its cap, which would hide the game's own memory use.
    machine_.tones.take_started();
    if (!in_battle_) start_battle();
    ++passes_in_battle_;
    if (passes_in_battle_ > kMaxPassesPerBattle) {
      fail("the battle has run " + std::to_string(passes_in_battle_) + " passes without ending");
      throw SoakAborted("battle never ends");
    }
    check_pass();
    press_battle_key();
  }

  void wait_for_input() override {
    const std::string screen = screen_text();
    // Every wait lets a little time pass, as a player takes a while to answer; the clock's
    // seconds seed the next battle, so battles differ.
    advance_to(now_us() + static_cast<int64_t>(roll(1'500'000)));
    if (contains(screen, "WHAT SIZE (3-9) WARHEAD")) {
      choose_warhead();
    } else if (contains(screen, "PRESS ANY KEY TO BEGIN")) {
      push(random_key(true));
    } else if (contains(screen, "DO YOU WISH TO PLAY AGAIN")) {
      end_screen(screen);
    } else if (contains(screen, "5=JUNIOR")) {
      handicap_prompt();
    } else {
      if (++unknown_waits_ > 1000) {
        fail("the program waits for a key on a screen the player does not know:\n" + screen);
        throw SoakAborted("unknown screen");
      }
      return;
    }
    unknown_waits_ = 0;
  }

 private:
  uint32_t roll(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  void push(Key key) { machine_.keys.push(key); }
  static bool contains(const std::string& screen, const char* text) {
    return screen.find(text) != std::string::npos;
  }

  std::string screen_text() const {
    std::string out;
    for (int row = 0; row < machine::kTextRows; ++row) {
      for (int column = 0; column < 40; ++column) {
        out += static_cast<char>(machine_.video.cell(row, column).character);
      }
      out += '\n';
    }
    return out;
  }

  // A key that none of the screens in a battle's way takes as an answer: arrows, Esc, digits,
  // letters other than y and n, and a few others. With any_key, Y and N may come too.
  Key random_key(bool any_key) {
    static const Key kKeys[] = {
        kUp,     kDown,   kRight,  kLeft,   kEsc,    kEsc,    kEnter,  kSpace,   kF1,     ch('H'),
        ch('P'), ch('M'), ch('K'), ch('h'), ch('k'), ch('0'), ch('1'), ch('2'),  ch('3'), ch('4'),
        ch('5'), ch('6'), ch('7'), ch('8'), ch('9'), ch('a'), ch('Z'), ch('\b'), ch('-'), {0, 71}};
    static const Key kAnswers[] = {ch('Y'), ch('y'), ch('N'), ch('n')};
    if (any_key && chance(0.2)) return kAnswers[roll(4)];
    return kKeys[roll(static_cast<uint32_t>(std::size(kKeys)))];
  }

  void fail(const std::string& what) {
    if (++failures > kMaxReportedFailures) return;
    ADD_FAILURE() << "seed " << seed_ << ", battle " << battles_ended + 1 << ", pass "
                  << passes_in_battle_ << ": " << what << "\nstate: " << state_json(s_);
    if (failures == kMaxReportedFailures) throw SoakAborted("too many failures");
  }

  // ---------------------------------------------------------------------------------------------
  // Prompts

  void handicap_prompt() {
    // A refused entry first now and then: the prompt asks again.
    if (handicap_entries_++ == 0) {
      ++handicap_prompts;
      if (chance(0.5)) {
        push(ch('x'));
        push(kEnter);
        return;
      }
    }
    if (handicap_entries_ > 3) {
      fail("the handicap prompt keeps asking after a valid entry");
      throw SoakAborted("handicap prompt");
    }
    // Mostly the offered 0 to 5; sometimes below or above, which the game stores as typed.
    const int pick = static_cast<int>(roll(20));
    const int value = pick < 14 ? pick % 6 : pick < 17 ? -1 - pick % 3 : 6 + pick % 4;
    expected_handicap_ = static_cast<int16_t>(value);
    for (const char c : std::to_string(value)) push(ch(c));
    push(kEnter);
  }

  void choose_warhead() {
    // Ignored keys first, then the digit that counts.
    for (uint32_t n = roll(3); n > 0; --n) {
      static const Key kIgnored[] = {ch('0'), ch('a'), kUp, kEsc, kEnter, ch('y')};
      push(kIgnored[roll(static_cast<uint32_t>(std::size(kIgnored)))]);
    }
    const int digit = 1 + static_cast<int>(roll(9));
    expected_warhead_ = static_cast<int16_t>(digit);
    push(ch(static_cast<char>('0' + digit)));
    ++briefings;
  }

  void end_screen(const std::string& screen) {
    const bool victory = contains(screen, "CONGRATULATIONS!");
    if (in_battle_) end_battle(screen, victory);
    if (chance(0.3)) {
      push(random_key(false));  // read and ignored
      return;
    }
    const bool more = battles_ended < battles_wanted_;
    if (contains(screen, "CHANGE YOU WARHEAD SIZE?")) {
      push(chance(0.5) ? (chance(0.5) ? ch('Y') : ch('y')) : (chance(0.5) ? ch('N') : ch('n')));
    } else if (more) {
      push(chance(0.5) ? ch('Y') : ch('y'));
    } else {
      push(chance(0.5) ? ch('N') : ch('n'));
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Battles

  void start_battle() {
    in_battle_ = true;
    passes_in_battle_ = 0;
    aiming_ = chance(0.6);
    have_last_ = false;
    last_abm_ = 0;
  }

  void press_battle_key() {
    if (!aiming_) {
      if (chance(0.25)) push(random_key(false));
      return;
    }
    if (s_.abm_in_flight != 0) return;
    if (chance(0.1)) {
      push(random_key(false));
      return;
    }
    if (const auto key = aimed_key()) push(*key);
  }

  // How many times the enemy moves in the next passes, from its pacing count.
  int enemy_moves(int pass_count) const {
    int count = s_.enemy_delay_count;
    int moves = 0;
    for (int i = 0; i < pass_count; ++i) {
      if (s_.handicap > count) {
        ++count;
      } else {
        count = 0;
        ++moves;
      }
    }
    return moves;
  }

  // Steers the sight into the path of the most advanced missile and fires when the missile will
  // be at the sight's centre once the blast is complete: Esc acts in the next pass, and the enemy
  // moves in that pass and the eight after it before the kill test.
  std::optional<Key> aimed_key() const {
    const MissileRecord* aim = nullptr;
    for (const MissileRecord& r : s_.missile_table) {
      if (r.state != kInFlight) continue;
      const float reach = r.y + static_cast<float>(enemy_moves(20));
      if (reach > 158) continue;  // too late for this one
      if (aim == nullptr || r.y > aim->y) aim = &r;
    }
    if (aim == nullptr) return std::nullopt;
    const float moves = static_cast<float>(enemy_moves(9));
    const float at_x = aim->x + aim->step_x * moves;
    const float at_y = aim->y + moves;
    const float dx = at_x - (s_.sight_x + 10);
    const float dy = at_y - (s_.sight_y + 10);
    if (dx >= 5 && s_.sight_x < 298) return kRight;
    if (dx <= -5 && s_.sight_x > 5) return kLeft;
    if (dy >= 1 && s_.sight_y < 150) return kDown;  // below the sight: wait for it lower down
    if (dy < -10 && s_.sight_y > 1) return kUp;
    if (std::abs(dy) < 1) return kEsc;
    return std::nullopt;  // the missile is still coming down to the sight
  }

  // Whether a record belongs to this battle: the warhead records keep what the last battle left
  // in them (only their state is cleared) until this battle's split fills them.
  bool in_play(int i) const { return i < 12 || s_.mirv_state == kMirvDone; }

  // Records destroyed by the player: gone, and stopped above the ground (a burst ends at y 160).
  int kills() const {
    int n = 0;
    for (int i = 0; i < 16; ++i) {
      const MissileRecord& r = s_.missile_table[static_cast<size_t>(i)];
      if (in_play(i) && r.state == kGone && r.y < 160) ++n;
    }
    return n;
  }

  bool burst_on(int city) const {
    for (int i = 0; i < 16; ++i) {
      const MissileRecord& r = s_.missile_table[static_cast<size_t>(i)];
      if (in_play(i) && r.state == kGone && r.y == 160 && r.target == static_cast<float>(city)) {
        return true;
      }
    }
    return false;
  }

  // What holds at every moment the player looks: between passes and at the end screens.
  void check_state(bool victory_bonus) {
    const GameState& s = s_;
    SOAK_EXPECT(s.abm_in_flight == 0 || s.abm_in_flight == 1,
                "abm_in_flight " + std::to_string(s.abm_in_flight));
    SOAK_EXPECT(s.warhead_size >= 1 && s.warhead_size <= 9 && s.warhead_size == expected_warhead_,
                "warhead_size " + std::to_string(s.warhead_size) + ", chosen " +
                    std::to_string(expected_warhead_));
    SOAK_EXPECT(s.handicap == expected_handicap_, "handicap " + std::to_string(s.handicap) +
                                                      ", expected " +
                                                      std::to_string(expected_handicap_));
    SOAK_EXPECT(s.mirv_state == kMirvNone || s.mirv_state == kMirvDone,
                "mirv_state " + std::to_string(s.mirv_state) + " between passes");
    SOAK_EXPECT(s.enemy_delay_count >= 0 && s.enemy_delay_count <= std::max<int>(s.handicap, 0),
                "enemy_delay_count " + std::to_string(s.enemy_delay_count));

    for (int c = 0; c < 6; ++c) {
      const City& city = s.city_table[static_cast<size_t>(c)];
      SOAK_EXPECT(city.x == 48 * (c + 1),
                  "city " + std::to_string(c) + " x " + std::to_string(city.x));
      SOAK_EXPECT(city.alive == 0 || city.alive == 1,
                  "city " + std::to_string(c) + " alive " + std::to_string(city.alive));
      // A city falls exactly when a record aimed at it bursts.
      SOAK_EXPECT((city.alive == 0) == burst_on(c), "city " + std::to_string(c) + " alive " +
                                                        std::to_string(city.alive) +
                                                        " disagrees with the bursts in the table");
    }

    for (int i = 0; i < 16; ++i) {
      const MissileRecord& r = s.missile_table[static_cast<size_t>(i)];
      const std::string name = "record " + std::to_string(i) + ": ";
      SOAK_EXPECT(r.state == kGone || r.state == kInFlight || r.state == kWaiting,
                  name + "state " + std::to_string(r.state));
      SOAK_EXPECT(i < 12 || r.state != kWaiting, name + "a warhead record waiting");
      SOAK_EXPECT(whole(r.target) && r.target >= 0 && r.target <= 5,
                  name + "target " + std::to_string(r.target));
      if (i < 12) SOAK_EXPECT(r.target == static_cast<float>(i % 6), name + "target of a missile");
      SOAK_EXPECT(whole(r.y) && r.y >= 0 && r.y <= 160, name + "y " + std::to_string(r.y));
      if (r.state == kWaiting) {
        SOAK_EXPECT(r.x == r.origin_x && r.y == 0 && r.origin_y == 0,
                    name + "waiting away from the top");
      }
      if (r.state == kInFlight) SOAK_EXPECT(r.y <= 159, name + "in flight on the ground");
      if (r.state != kWaiting && in_play(i)) check_path(i, r);
    }

    const int k = kills();
    const float expected_score =
        static_cast<float>(k * (10 - s.warhead_size)) + (victory_bonus ? 50.0f : 0.0f);
    SOAK_EXPECT(s.score >= 0 && whole(s.score), "score " + std::to_string(s.score));
    SOAK_EXPECT(s.score == expected_score, "score " + std::to_string(s.score) + " after " +
                                               std::to_string(k) + " kills, expected " +
                                               std::to_string(expected_score));
  }

  // A record that has flown keeps to the straight line from its origin to its city.
  void check_path(int i, const MissileRecord& r) {
    const std::string name = "record " + std::to_string(i) + ": ";
    const float aim = static_cast<float>(s_.city_table[static_cast<size_t>(r.target)].x);
    const bool warhead = i >= 12;
    const float divisor = warhead ? 90.0f : 160.0f;
    SOAK_EXPECT(whole(r.origin_x) || warhead, name + "origin_x " + std::to_string(r.origin_x));
    SOAK_EXPECT(
        warhead ? r.origin_y == 71 : (r.origin_y == 0 && r.origin_x >= 20 && r.origin_x <= 299),
        name + "origin (" + std::to_string(r.origin_x) + ", " + std::to_string(r.origin_y) + ")");
    SOAK_EXPECT(
        std::abs(r.step_x * divisor - (aim - r.origin_x)) < 0.01f,
        name + "step_x " + std::to_string(r.step_x) + " does not lead to x " + std::to_string(aim));
    const float along = r.origin_x + r.step_x * (r.y - r.origin_y);
    SOAK_EXPECT(std::abs(r.x - along) < 0.05f,
                name + "x " + std::to_string(r.x) + " off its line at " + std::to_string(along));
    SOAK_EXPECT(r.x >= std::min(r.origin_x, aim) - 0.05f &&
                    r.x <= std::max(r.origin_x, aim) + 0.05f && r.x >= 0 && r.x <= 319,
                name + "x " + std::to_string(r.x) + " outside its path");
  }

  void check_pass() {
    const GameState& s = s_;
    check_state(false);
    SOAK_EXPECT(s.high_score == last_high_score_, "high_score changed during a battle");
    SOAK_EXPECT(s.launch_requested == 0, "launch_requested left set");
    SOAK_EXPECT(s.sight_x >= 5 && s.sight_x <= 298, "sight_x " + std::to_string(s.sight_x));
    SOAK_EXPECT(s.sight_y == 0 || (s.sight_y >= 1 && s.sight_y <= 150),
                "sight_y " + std::to_string(s.sight_y));
    if (s.abm_in_flight != 0) {
      SOAK_EXPECT(s.sight_drawn_x == 158 && s.sight_drawn_y == 150,
                  "sight not parked during a blast");
      SOAK_EXPECT(s.blast_radius >= 2 && s.blast_radius <= 10,
                  "blast_radius " + std::to_string(s.blast_radius));
      SOAK_EXPECT(
          s.target_x >= 15 && s.target_x <= 308 && s.target_y >= 10 && s.target_y <= 160,
          "burst point (" + std::to_string(s.target_x) + ", " + std::to_string(s.target_y) + ")");
    } else if (last_abm_ != 0) {
      // The blast ended in this pass; the sight comes back in the next.
      SOAK_EXPECT(s.sight_drawn_x == 158 && s.sight_drawn_y == 150,
                  "sight left the launch site early");
    } else {
      SOAK_EXPECT(s.sight_drawn_x == s.sight_x && s.sight_drawn_y == s.sight_y,
                  "sight drawn away from its position");
    }

    if (!have_last_) {
      // The first pass of a battle: a fresh table, record 0 already in flight.
      SOAK_EXPECT(s.missile_table[0].state == kInFlight && s.missile_table[0].y <= 1,
                  "record 0 after the first pass");
      for (int i = 2; i < 12; ++i) {
        SOAK_EXPECT(s.missile_table[static_cast<size_t>(i)].state == kWaiting,
                    "record " + std::to_string(i) + " not waiting after the first pass");
      }
      for (int i = 12; i < 16; ++i) {
        const MissileRecord& r = s.missile_table[static_cast<size_t>(i)];
        SOAK_EXPECT(r.state == kGone, "warhead record " + std::to_string(i) + " in use");
      }
      SOAK_EXPECT(!s.all_launched, "all_launched at the start of a battle");
    } else {
      for (int i = 0; i < 16; ++i) {
        const MissileRecord& before = last_table_[static_cast<size_t>(i)];
        const MissileRecord& now = s.missile_table[static_cast<size_t>(i)];
        const std::string name = "record " + std::to_string(i) + ": ";
        const bool split = i >= 12 && last_mirv_ != kMirvDone && s.mirv_state == kMirvDone;
        if (now.state != before.state) {
          const bool lawful = (before.state == kWaiting && now.state == kInFlight) ||
                              (before.state == kInFlight && now.state == kGone) ||
                              (before.state == kGone && now.state == kInFlight && split);
          SOAK_EXPECT(lawful, name + "state " + std::to_string(before.state) + " -> " +
                                  std::to_string(now.state));
        }
        if (!split) {
          SOAK_EXPECT(now.y >= before.y && now.y <= before.y + 1,
                      name + "y " + std::to_string(before.y) + " -> " + std::to_string(now.y));
        }
      }
      SOAK_EXPECT(!(last_mirv_ == kMirvDone && s.mirv_state != kMirvDone), "a second split");
      SOAK_EXPECT(s.score >= last_score_, "score fell during a battle");
      SOAK_EXPECT(!last_all_launched_ || s.all_launched, "all_launched cleared during a battle");
    }
    last_table_ = s.missile_table;
    last_abm_ = s.abm_in_flight;
    last_mirv_ = s.mirv_state;
    last_score_ = s.score;
    last_all_launched_ = s.all_launched;
    have_last_ = true;
  }

  void end_battle(const std::string& screen, bool victory) {
    const GameState& s = s_;
    in_battle_ = false;
    total_passes += passes_in_battle_;
    max_passes = std::max(max_passes, passes_in_battle_);
    if (victory) {
      ++victories;
      expected_handicap_ = static_cast<int16_t>(std::max(expected_handicap_ - 1, 0));
      SOAK_EXPECT(s.handicap >= 0, "handicap below 0 after a victory");
    } else {
      ++defeats;
    }
    SOAK_EXPECT(contains(screen, victory ? "YOU HAVE WON THE BATTLE" : "YOU SHOULD BE DEMOTED!"),
                "end screen text:\n" + screen);

    check_state(victory);
    const int k = kills();
    total_kills += k;
    SOAK_EXPECT(
        s.enemy_delay_count == 0,
        "enemy_delay_count " + std::to_string(s.enemy_delay_count) + " at the end of a battle");
    const float best = std::max(last_high_score_, s.score);
    SOAK_EXPECT(s.high_score == best, "high_score " + std::to_string(s.high_score) + ", expected " +
                                          std::to_string(best));
    // Never rises, except that a negative typed handicap becomes 0 at the first victory.
    SOAK_EXPECT(s.handicap <= std::max<int>(last_handicap_, 0),
                "handicap rose from " + std::to_string(last_handicap_));
    int standing = 0;
    for (const City& c : s.city_table) standing += c.alive;
    if (victory) {
      SOAK_EXPECT(s.all_launched, "victory before all missiles were launched");
      SOAK_EXPECT(standing >= 1, "victory with no city standing");
      for (int i = 0; i < 16; ++i) {
        SOAK_EXPECT(s.missile_table[static_cast<size_t>(i)].state == kGone,
                    "record " + std::to_string(i) + " not gone at a victory");
      }
      // A standing city had both missiles aimed at it destroyed.
      SOAK_EXPECT(k >= 2, "victory after " + std::to_string(k) + " kills");
    } else {
      SOAK_EXPECT(standing == 0, std::to_string(standing) + " cities standing at a defeat");
      SOAK_EXPECT(s.mirv_state == kMirvDone, "a defeat without the split");
    }
    // The screen shows the same numbers as the state.
    const auto shown = [](float v) { return " " + std::to_string(static_cast<int>(v)) + " "; };
    const std::string score_row = (victory ? "YOUR SCORE IS :" : "YOUR SCORE IS ") + shown(s.score);
    SOAK_EXPECT(contains(screen, score_row.c_str()),
                "no \"" + score_row + "\" on the screen:\n" + screen);

    last_high_score_ = s.high_score;
    last_handicap_ = s.handicap;
    ++battles_ended;
    if (battles_ended == kMemoryBaselineBattle) rss_baseline_kib = resident_kib();
    if (battles_ended == battles_wanted_) rss_end_kib = resident_kib();
  }

  machine::Machine& machine_;
  const GameState& s_;
  uint32_t seed_;
  int battles_wanted_;
  std::mt19937 rng_;

  bool in_battle_ = false;
  bool aiming_ = false;
  int passes_in_battle_ = 0;
  int unknown_waits_ = 0;
  int handicap_entries_ = 0;
  int16_t expected_handicap_ = 0;
  int16_t expected_warhead_ = 0;
  int16_t last_handicap_ = INT16_MAX;
  float last_high_score_ = 0;

  bool have_last_ = false;
  std::array<MissileRecord, 16> last_table_{};
  int16_t last_abm_ = 0;
  int16_t last_mirv_ = kMirvNone;
  float last_score_ = 0;
  bool last_all_launched_ = false;
};

TEST(Soak, BattleAfterBattleTheStateStaysLawfulAndMemoryFlat) {
  const int battles = static_cast<int>(env_number("SG_SOAK_BATTLES", kDefaultBattles));
  const auto seed = static_cast<uint32_t>(env_number("SG_SOAK_SEED", kDefaultSeed));

  machine::Machine m;
  GameState s;
  SoakPlayer h(m, s, seed, battles);
  platform::Platform p(m, h);

  const auto started = std::chrono::steady_clock::now();
  try {
    program_start(p, s);
  } catch (const platform::FatalError& e) {
    ADD_FAILURE() << "seed " << seed << ", battle " << h.battles_ended + 1 << ": fatal error "
                  << platform::fault_message(e.fault) << " in " << e.where
                  << "\nstate: " << state_json(s);
  } catch (const SoakAborted& e) {
    ADD_FAILURE() << "soak stopped: " << e.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "seed " << seed << ", battle " << h.battles_ended + 1 << ": " << e.what()
                  << "\nstate: " << state_json(s);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::cout << "soak: seed " << seed << ", " << h.battles_ended << " battles (" << h.victories
            << " won, " << h.defeats << " lost), " << h.briefings << " warhead choices, "
            << h.total_kills << " kills, " << h.total_passes << " passes (longest battle "
            << h.max_passes << "), " << seconds << " s\n"
            << "soak: VmRSS " << h.rss_baseline_kib << " KiB after battle " << kMemoryBaselineBattle
            << ", " << h.rss_end_kib << " KiB after battle " << h.battles_ended << "\n";

  EXPECT_EQ(h.battles_ended, battles);
  EXPECT_TRUE(h.ended) << "the program did not end through its own end_program";
  EXPECT_EQ(h.handicap_prompts, 1) << "the handicap is asked once per run";
  // Both ends of a battle, and the briefing again, were reached many times over.
  if (battles >= kDefaultBattles) {
    EXPECT_GT(h.victories, battles / 20);
    EXPECT_GT(h.defeats, battles / 20);
    EXPECT_GT(h.briefings, battles / 100);
  }
  if (battles > kMemoryBaselineBattle && kResidentMemoryMeaningful) {
    ASSERT_GT(h.rss_baseline_kib, 0) << "no VmRSS in /proc/self/status";
    EXPECT_LT(h.rss_end_kib - h.rss_baseline_kib, kMemoryMarginKib)
        << "resident memory grew from battle " << kMemoryBaselineBattle << " to the end";
  }
}

}  // namespace
}  // namespace sg::game
