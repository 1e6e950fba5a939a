// Whole runs of the game: the real program driven by scripts in headless mode, and longer runs
// in-process with a player that answers the screens and aims at the missiles.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/flow/program.hpp"
#include "game/state.hpp"
#include "host/picture/output.hpp"
#include "machine/machine.hpp"
#include "platform/platform.hpp"
#include "support/files.hpp"
#include "support/keys.hpp"
#include "support/test_host.hpp"

namespace sg {
namespace {

namespace fs = std::filesystem;
using machine::Key;
using namespace testing::keys;

// ----------------------------------------------------------------------------------------------
// Running the program on a script

// A fresh folder for one run's output files.
fs::path run_dir(const std::string& name) {
  fs::path dir = fs::path(SG_OUTPUT_DIR) / "scripts" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Runs the program on a script kept beside this test, in dir; returns its exit status.
int run_script(const fs::path& dir, const std::string& script, const std::string& clock) {
  const std::string command = "cd '" + dir.string() + "' && '" + SG_BINARY +
                              "' --headless --script '" + SG_SCRIPTS_DIR + "/" + script +
                              "' --clock " + clock + " 2> stderr.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using sg::testing::read_file;

// The rows of a text dump, 1-based (row 0 is empty).
std::vector<std::string> read_rows(const fs::path& path) {
  std::vector<std::string> rows{""};
  std::istringstream in(read_file(path));
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

std::string padded(const std::string& text, size_t width = 40) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

const std::string kBlankRow(40, ' ');

// Rows that must read exactly so (blanks to column 40 added).
void expect_rows(const std::vector<std::string>& rows,
                 const std::vector<std::pair<int, std::string>>& expected,
                 const std::string& what) {
  ASSERT_EQ(rows.size(), 26U) << what << ": 25 rows";
  for (const auto& [row, text] : expected) {
    EXPECT_EQ(rows[static_cast<size_t>(row)], padded(text)) << what << ", row " << row;
  }
}

// A number of the state dump.
double json_number(const std::string& json, const std::string& key) {
  const std::regex pattern("\"" + key + "\": (-?[0-9.e+-]+)");
  std::smatch match;
  if (!std::regex_search(json, match, pattern)) {
    ADD_FAILURE() << "no \"" << key << "\" in the state dump";
    return NAN;
  }
  return std::stod(match[1]);
}

std::string json_text(const std::string& json, const std::string& key) {
  const std::regex pattern("\"" + key + "\": \"([^\"]*)\"");
  std::smatch match;
  if (!std::regex_search(json, match, pattern)) {
    ADD_FAILURE() << "no \"" << key << "\" in the state dump";
    return "";
  }
  return match[1];
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const std::vector<std::pair<int, std::string>> kHandicapRows = {
    {1, ""},
    {2, ""},
    {3, "         Before we begin...."},
    {4, ""},
    {5, ""},
    {6, "  ENEMY ROCKET PERFORMANCE HANDICAP:"},
    {7, ""},
    {8, "  0=MISSION-IMPOSSIBLE  1=VERY FAST"},
    {9, ""},
    {10, "  2=EXPERT              3=NORMAL"},
    {11, ""},
    {12, "  4=PRACTICE            5=JUNIOR   ? "},
    {13, ""},
};

const std::vector<std::pair<int, std::string>> kInstructionRows = {
    {1, "         HALOVANT-SKYWARD-GUARD"},
    {2, ""},
    {3, ""},
    {4, "    You are the commander of an"},
    {5, "  anti-ballistic missile defense system."},
    {6, "  Your mission is to defend the ZOR"},
    {7, "  East coast sites from the enemy."},
    {8, ""},
    {9, "    The enemy has 12 missiles to fire"},
    {10, "  at your 6 locations.  Your missiles"},
    {11, "  will destroy his if within range."},
    {12, "  You may choose the megatonnage of"},
    {13, "  your missiles, but will get a higher"},
    {14, "  score with smaller warhead sizes."},
    {15, "  The ememy does have MIRV capability."},
    {16, ""},
    {17, ""},
    {18, "  WHAT SIZE (3-9) WARHEAD DO YOU WANT?:"},
    {19, ""},
    {20, "         3=SMALL (EXPERT)"},
    {21, "         4=NORMAL(GOOD)"},
    {22, "         5=BIG   (BEGINNER)"},
    {23, "         9=WOW!  (CHICKEN)"},
    {24, ""},
    {25, ""},
};

// The arrows are written as their glyphs; the dump shows them as Unicode arrows, three bytes each.
const std::vector<std::pair<int, std::string>> kControlRows = {
    {3, ""},
    {4, " **** MISSILE CONTROLS FOR ZARN ****"},
    {5, ""},
    {6, "  YOU CONTROL THE TARGET AREA OF YOUR"},
    {7, "ABM'S THRU THE USE OF THE DIRECTIONAL"},
    {8, "KEYS:"},
    {9, ""},
    {10, "\u2191  -RAISES SIGHTS" + std::string(23, ' ')},
    {11, "\u2193  -LOWERS SIGHTS" + std::string(23, ' ')},
    {12, "\u2192  -MOVES SIGHTS TO RIGHT" + std::string(15, ' ')},
    {13, "\u2190  -MOVES SIGHTS TO LEFT" + std::string(16, ' ')},
    {14, "(Esc) -KEY LAUNCHES MISSILES"},
    {22, ""},
    {23, "    PRESS ANY KEY TO BEGIN....GOOD LUCK!"},
    {24, ""},
};

TEST(Scripts, LostBattleRunShowsEveryScreenAndEnds) {
  const fs::path dir = run_dir("lose");
  ASSERT_EQ(run_script(dir, "lose.script", "09:15:30.00"), 0) << read_file(dir / "stderr.txt");
  EXPECT_EQ(read_file(dir / "stderr.txt"), "");

  // The intro: the upper caption in the first cycle, then the lower one with its two faces.
  expect_rows(read_rows(dir / "intro_upper.txt"),
              {{1, ""}, {2, "       KORBA DISK"}, {23, ""}, {24, ""}, {25, ""}}, "intro");
  expect_rows(read_rows(dir / "intro_lower.txt"),
              {{2, ""}, {23, std::string(24, ' ') + "\u263a  ENJOY! \u263a" + std::string(5, ' ')}},
              "intro");

  // The emblem as it was made once and checked by eye (palette 0, lower caption showing); the
  // caption's cells are left out so that the font may change.
  const std::string emblem = read_file(dir / "intro.pgm");
  const std::string golden = read_file(fs::path(SG_SCRIPTS_DIR) / "intro_emblem.pgm");
  ASSERT_EQ(emblem.size(), golden.size());
  const size_t header = emblem.size() - 320 * 200;
  int differ = 0;
  for (size_t i = header; i < emblem.size(); ++i) {
    const size_t x = (i - header) % 320;
    const size_t y = (i - header) / 320;
    const bool caption = y >= 176 && y < 184 && x >= 192 && x < 280;
    if (!caption && emblem[i] != golden[i]) ++differ;
  }
  EXPECT_EQ(differ, 0) << "pixels of the emblem unlike the golden picture";

  expect_rows(read_rows(dir / "handicap.txt"), kHandicapRows, "handicap screen");
  expect_rows(read_rows(dir / "instructions.txt"), kInstructionRows, "instructions");
  expect_rows(read_rows(dir / "controls.txt"), kControlRows, "controls");

  const std::string battle = read_file(dir / "battle.json");
  EXPECT_EQ(json_number(battle, "handicap"), 0);
  EXPECT_EQ(json_number(battle, "warhead_size"), 9);
  EXPECT_EQ(json_number(battle, "score"), 0);
  EXPECT_EQ(json_number(battle, "abm_in_flight"), 0);
  EXPECT_EQ(count_of(battle, "\"alive\": 1"), 6);

  // Everything one row above where it was written: the last line end scrolled the screen.
  expect_rows(read_rows(dir / "defeat.txt"),
              {{4, ""},
               {5, "        YOU SHOULD BE DEMOTED!"},
               {9, "    ALL CITIES HAVE BEEN DESTROYED"},
               {14, "     YOUR SCORE IS  0  POINTS."},
               {16, " THE HIGHEST SCORE TODAY IS  0  POINTS."},
               {23, "    DO YOU WISH TO PLAY AGAIN (Y/N)?"},
               {24, ""},
               {25, ""}},
              "defeat screen");
  const std::string defeat = read_file(dir / "defeat.json");
  EXPECT_EQ(count_of(defeat, "\"alive\": 0"), 6);
  EXPECT_EQ(json_number(defeat, "high_score"), 0);

  // The end: a cleared screen in the 80-column text mode found at start.
  const std::vector<std::string> end = read_rows(dir / "end.txt");
  ASSERT_EQ(end.size(), 26U);
  for (size_t row = 1; row < end.size(); ++row) EXPECT_EQ(end[row], std::string(80, ' ')) << row;
  EXPECT_EQ(json_text(read_file(dir / "end.json"), "key_text"), "n");
}

TEST(Scripts, KeysTheScreensIgnore) {
  const fs::path dir = run_dir("ignored_keys");
  ASSERT_EQ(run_script(dir, "ignored_keys.script", "23:59:58.50"), 0)
      << read_file(dir / "stderr.txt");

  // Typed during the intro, the entry reached its prompt; the 8 typed after it was discarded.
  const std::string before = read_file(dir / "before_choice.json");
  EXPECT_EQ(json_number(before, "handicap"), -3) << "stored as typed";
  EXPECT_EQ(json_number(before, "warhead_size"), 0) << "0, a, Enter, arrows, F1 and Esc ignored";
  EXPECT_EQ(json_text(before, "key_text"), "") << "every key was read and dropped";
  expect_rows(read_rows(dir / "instructions_after_ignored.txt"), kInstructionRows,
              "instructions after ignored keys");

  EXPECT_EQ(json_number(read_file(dir / "controls.json"), "warhead_size"), 2)
      << "2 is taken although the screen offers 3 to 9";

  // The up arrow pressed at the controls screen moved nothing in the battle.
  const std::string battle = read_file(dir / "battle.json");
  EXPECT_EQ(json_number(battle, "sight_y"), 0);
  EXPECT_EQ(json_number(battle, "sight_x"), 100);
  EXPECT_EQ(json_number(battle, "handicap"), -3);

  const std::string defeat = read_file(dir / "defeat.json");
  EXPECT_EQ(json_text(defeat, "key_text"), "") << "x, Enter, left, F10 and Esc read and dropped";
  const std::vector<std::string> defeat_rows = read_rows(dir / "defeat.txt");
  expect_rows(defeat_rows, {{5, "        YOU SHOULD BE DEMOTED!"}}, "defeat screen");
  EXPECT_EQ(json_text(read_file(dir / "end.json"), "key_text"), "N");
}

// ----------------------------------------------------------------------------------------------
// In-process runs

// How many times the enemy moves in the next passes, paced by the handicap from its delay count.
int enemy_moves(int handicap, int delay, int passes) {
  int moves = 0;
  for (int i = 0; i < passes; ++i) {
    if (handicap > delay) {
      ++delay;
    } else {
      delay = 0;
      ++moves;
    }
  }
  return moves;
}

// Aims from the state alone: picks a missile, moves the sight to a place on its path and fires
// when the missile will stand level with the sight's centre at the end of the blast.
class Gunner {
 public:
  // After a pass: the key for the next one, if any.
  std::optional<Key> next_key(const game::GameState& s) {
    if (s.abm_in_flight != 0) {
      plan_.reset();
      return std::nullopt;
    }
    if (plan_ && !still_good(s, *plan_)) plan_.reset();
    if (!plan_) plan_ = choose(s);
    if (!plan_) return std::nullopt;
    const int sx = static_cast<int>(s.sight_x);
    const int sy = static_cast<int>(s.sight_y);
    if (sx != plan_->x) return sx < plan_->x ? kRight : kLeft;
    if (sy != plan_->y) return sy < plan_->y ? kDown : kUp;
    const game::MissileRecord& m = s.missile_table[static_cast<size_t>(plan_->record)];
    const float at_kill_test =
        m.y + static_cast<float>(enemy_moves(s.handicap, s.enemy_delay_count, 9));
    if (std::fabs(at_kill_test - static_cast<float>(plan_->y + 10)) < 0.5F) return kEsc;
    return std::nullopt;
  }

 private:
  struct Plan {
    int record;
    int x;  // the sight's top-left corner to aim from
    int y;
  };

  static int moves_to(const game::GameState& s, const Plan& plan) {
    const int sx = static_cast<int>(s.sight_x);
    const int sy = static_cast<int>(s.sight_y);
    return (std::abs(plan.x - sx) + 9) / 10 + (std::abs(plan.y - sy) + 9) / 10;
  }

  static bool reachable_in_time(const game::GameState& s, const Plan& plan) {
    const game::MissileRecord& m = s.missile_table[static_cast<size_t>(plan.record)];
    const int moves = enemy_moves(s.handicap, s.enemy_delay_count, moves_to(s, plan) + 9);
    return m.y + static_cast<float>(moves) <= static_cast<float>(plan.y + 10);
  }

  static bool still_good(const game::GameState& s, const Plan& plan) {
    return s.missile_table[static_cast<size_t>(plan.record)].state == game::kInFlight &&
           reachable_in_time(s, plan);
  }

  // The earliest place on the record's path the sight can reach in time.
  static std::optional<Plan> plan_for(const game::GameState& s, int r) {
    const game::MissileRecord& m = s.missile_table[static_cast<size_t>(r)];
    const int sx = static_cast<int>(s.sight_x);
    const int sy = static_cast<int>(s.sight_y);
    for (int k = -15; k <= 15; ++k) {
      const int gy = sy + 10 * k;
      if (gy > 149 || (gy < 1 && k != 0)) continue;
      const float rows = static_cast<float>(gy + 10) - m.y;
      if (rows < 0) continue;
      const float px = m.x + rows * m.step_x;
      int gx =
          sx + 10 * static_cast<int>(std::lround((px - 10.0F - static_cast<float>(sx)) / 10.0F));
      gx = std::clamp(gx, 5, 298);
      if (std::fabs(static_cast<float>(gx + 10) - px) >=
          static_cast<float>(s.warhead_size) + 0.9F) {
        continue;
      }
      const Plan plan{r, gx, gy};
      if (reachable_in_time(s, plan)) return plan;
    }
    return std::nullopt;
  }

  // The lowest missile that can still be caught.
  static std::optional<Plan> choose(const game::GameState& s) {
    std::optional<Plan> best;
    float best_y = -1;
    for (int r = 0; r < 16; ++r) {
      const game::MissileRecord& m = s.missile_table[static_cast<size_t>(r)];
      if (m.state != game::kInFlight || m.y <= best_y) continue;
      if (const auto plan = plan_for(s, r)) {
        best = plan;
        best_y = m.y;
      }
    }
    return best;
  }

  std::optional<Plan> plan_;
};

// Counts how records leave the sky: destroyed above the ground, or burst on a city.
struct Tally {
  std::array<float, 16> last_state{};
  bool known = false;
  int kills = 0;
  int strikes = 0;

  void look(const game::GameState& s) {
    for (size_t r = 0; r < 16; ++r) {
      const game::MissileRecord& m = s.missile_table[r];
      if (known && last_state[r] == game::kInFlight && m.state == game::kGone) {
        (m.y < 160 ? kills : strikes) += 1;
      }
      last_state[r] = m.state;
    }
    known = true;
  }
  void reset() { *this = Tally{}; }
};

// The rows of the screen as text, 1-based.
std::vector<std::string> screen_rows(const std::string& screen) {
  std::vector<std::string> rows{""};
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

// A player on the test host: answers each screen once it shows, and in battles types the keys of
// a Gunner, if there is one.
class PlayerHost : public sg::testing::TestHost {
 public:
  PlayerHost(machine::Machine& m, game::GameState& s) : TestHost(m), machine_(m), state_(s) {
    max_idle_waits = 20'000;
  }

  // When the screen shows `shown`, type keys; seen runs first, on the screen as it stands.
  void when(std::string shown, std::vector<Key> keys, std::function<void()> seen = {}) {
    steps_.push_back({std::move(shown), std::move(keys), std::move(seen)});
  }
  void when(std::string shown, char c, std::function<void()> seen = {}) {
    when(std::move(shown), std::vector<Key>{{static_cast<uint8_t>(c), 0}}, std::move(seen));
  }
  bool steps_left() const { return !steps_.empty(); }

  void wait_for_input() override {
    if (!steps_.empty() && screen().find(steps_.front().shown) != std::string::npos) {
      Step step = std::move(steps_.front());
      steps_.pop_front();
      if (step.seen) step.seen();
      for (const Key& key : step.keys) machine_.keys.push(key);
      return;
    }
    TestHost::wait_for_input();
  }

  void start_pacing() override {
    TestHost::start_pacing();
    ++pacing_starts;
    if (battle_passes != 0) pacing_started_mid_battle = true;
  }

  void pace_pass() override {
    TestHost::pace_pass();
    ++battle_passes;
    tally.look(state_);
    if (state_.all_launched && !all_launched_seen)
      all_launched_rows.push_back(screen_rows(screen())[1]);
    all_launched_seen = state_.all_launched;
    if (gunner) {
      if (const auto key = gunner->next_key(state_)) machine_.keys.push(*key);
    }
  }

  std::string screen() const { return host::text_grid_utf8(machine_.video); }

  std::optional<Gunner> gunner;
  Tally tally;
  int battle_passes = 0;
  int pacing_starts = 0;
  bool pacing_started_mid_battle = false;
  // Row 1 of the battle screen in the pass in which the enemy reported all missiles launched.
  std::vector<std::string> all_launched_rows;
  bool all_launched_seen = false;

 private:
  struct Step {
    std::string shown;
    std::vector<Key> keys;
    std::function<void()> seen;
  };
  machine::Machine& machine_;
  game::GameState& state_;
  std::deque<Step> steps_;
};

std::vector<Key> typed(const std::string& text) {
  std::vector<Key> keys;
  for (unsigned char c : text) keys.push_back({c, 0});
  return keys;
}

struct Outcome {
  bool won = false;
  float score = 0;
  float high_score = 0;
  int16_t handicap = 0;
  int16_t cities = 0;
  int kills = 0;
  int strikes = 0;
  std::vector<std::string> rows;
};

class InProcess : public ::testing::Test {
 protected:
  machine::Machine m;
  game::GameState s;
  PlayerHost h{m, s};
  platform::Platform p{m, h};

  // At an end screen: what the battle came to.
  Outcome outcome() {
    h.tally.look(s);
    Outcome o;
    o.rows = screen_rows(h.screen());
    o.won = h.screen().find("CONGRATULATIONS") != std::string::npos;
    o.score = s.score;
    o.high_score = s.high_score;
    o.handicap = s.handicap;
    for (const game::City& c : s.city_table) o.cities = static_cast<int16_t>(o.cities + c.alive);
    o.kills = h.tally.kills;
    o.strikes = h.tally.strikes;
    h.tally.reset();
    return o;
  }
};

TEST_F(InProcess, WonBattleThenAnotherWithANewWarheadSizeThenTheEnd) {
  std::vector<Outcome> battles;
  h.gunner.emplace();
  h.when("5=JUNIOR", typed("5\r"));
  h.when("WHAT SIZE", '9');
  h.when("PRESS ANY KEY", ' ');
  h.when("DO YOU WISH TO PLAY AGAIN", 'y', [&] { battles.push_back(outcome()); });
  h.when("CHANGE YOU WARHEAD SIZE", 'Y', [&] { battles.back().rows = screen_rows(h.screen()); });
  h.when("WHAT SIZE", '5');
  h.when("PRESS ANY KEY", ' ');
  h.when("DO YOU WISH TO PLAY AGAIN", 'n', [&] { battles.push_back(outcome()); });

  game::program_start(p, s);

  EXPECT_TRUE(h.ended) << "the program ended on its own";
  EXPECT_FALSE(h.steps_left());
  ASSERT_EQ(battles.size(), 2U);

  const Outcome& first = battles[0];
  ASSERT_TRUE(first.won) << "kills " << first.kills << ", strikes " << first.strikes;
  EXPECT_GE(first.kills, 1);
  EXPECT_FLOAT_EQ(first.score, 50.0F + static_cast<float>(first.kills) * 1)
      << "1 point a kill with warhead 9, and 50 for the win";
  EXPECT_FLOAT_EQ(first.high_score, first.score);
  EXPECT_EQ(first.handicap, 4) << "one step faster after the win";
  // The screen as it stood at the warhead question: everything one row up.
  std::ostringstream score_text;
  score_text << "    YOUR SCORE IS : " << first.score << " ";
  expect_rows(first.rows,
              {{3, "           CONGRATULATIONS! "},
               {7, "     YOU HAVE WON THE BATTLE.."},
               {9, "    " + std::to_string(first.cities).insert(0, " ") + "  ZOR LOCATIONS REMAIN"},
               {11, score_text.str()},
               {18, "    THE ENEMY'S WARHEAD PERFORMANCE "},
               {19, "      IS NOW  4 "},
               {21, "    DO YOU WISH TO PLAY AGAIN (Y/N)"},
               {22, "     CHANGE YOU WARHEAD SIZE? (Y/N)     "},
               {23, ""},
               {24, ""}},
              "victory screen");

  // Kept as the old game wrote it, misspelt.
  ASSERT_EQ(h.all_launched_rows.size(), 2U);
  for (const std::string& row : h.all_launched_rows) {
    EXPECT_EQ(row, padded("  ENEMY HAS LAUNCHED ALL MISSLES"));
  }

  const Outcome& second = battles[1];
  EXPECT_EQ(s.warhead_size, 5);
  EXPECT_FLOAT_EQ(second.score, (second.won ? 50.0F : 0.0F) + static_cast<float>(second.kills) * 5)
      << "5 points a kill with warhead 5";
  EXPECT_FLOAT_EQ(s.high_score, std::max(first.score, second.score));
  EXPECT_EQ(second.handicap, second.won ? 3 : 4);
}

// The game's state with the missile table left out: the generator's low byte carries over from
// one battle to the next (the seed replaces only its upper bits), so the missiles differ.
std::string without_missiles(const std::string& json) {
  static const std::regex kMissiles(
      "\"missile_table\": \\[[^\\]]*\\],\n  \"all_launched\": [a-z]+,\n");
  std::string out = std::regex_replace(json, kMissiles, "");
  EXPECT_NE(out, json) << "the missile table was left out";
  return out;
}

// What the services keep between battles.
std::string services(const platform::Platform& p, const machine::Machine& m) {
  std::ostringstream o;
  const platform::ScreenState& sc = p.screen;
  o << "screen " << sc.mode << ' ' << sc.burst << ' ' << sc.width << ' ' << sc.row << ' '
    << sc.column << ' ' << sc.foreground << ' ' << sc.background << ' ' << sc.key_line << '\n';
  o << "music " << p.music.background << ' ' << p.music.octave << ' ' << p.music.length << ' '
    << p.music.tempo << '\n';
  o << "video " << static_cast<int>(m.video.mode) << ' ' << int{m.video.palette} << ' '
    << int{m.video.graphics_background} << ' ' << m.video.bright << '\n';
  o << "keys " << m.keys.size() << " equipment " << int{m.equipment} << '\n';
  return o.str();
}

// A hundred lost battles in one run, each answered with "y": every one ends as the first did,
// apart from the missiles themselves.
TEST_F(InProcess, HundredBattlesInARowEndAsTheFirst) {
  constexpr int kBattles = 100;
  std::vector<std::string> states;
  std::vector<std::string> screens;
  auto seen = [&] {
    states.push_back(without_missiles(game::state_json(s)) + services(p, m));
    screens.push_back(h.screen());
    // The last city cannot fall before missile 1, launched at the first roll, lands in pass 161.
    EXPECT_GE(h.battle_passes, 160);
    h.battle_passes = 0;
  };
  h.when("5=JUNIOR", typed("0\r"));
  h.when("WHAT SIZE", '9');
  h.when("PRESS ANY KEY", ' ');
  for (int i = 1; i < kBattles; ++i) h.when("DEMOTED", i % 2 ? 'y' : 'Y', seen);
  h.when("DEMOTED", 'N', seen);

  game::program_start(p, s);

  EXPECT_TRUE(h.ended);
  EXPECT_FALSE(h.steps_left());
  EXPECT_EQ(h.pacing_starts, kBattles) << "each battle starts its pacing once";
  EXPECT_FALSE(h.pacing_started_mid_battle) << "pacing starts before a battle's first pass";
  ASSERT_EQ(states.size(), static_cast<size_t>(kBattles));
  for (size_t i = 1; i < states.size(); ++i) {
    EXPECT_EQ(states[i], states[0]) << "battle " << i + 1;
    EXPECT_EQ(screens[i], screens[0]) << "battle " << i + 1;
    if (HasFailure()) break;
  }
  EXPECT_EQ(s.handicap, 0);
  EXPECT_EQ(s.warhead_size, 9);
  EXPECT_FLOAT_EQ(s.high_score, 0);
}

}  // namespace
}  // namespace sg
