// The state dump: every variable of the game under its own name, with its value.
#include "game/state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sg::game {
namespace {

// Gives the fields distinct values, dumps the state once and looks for each expected fragment. The
// searches are independent, so a fragment may stand anywhere in the dump. The opening quote and
// closing comma make a match exact: "sight_x": 11 would not pass for 110.
TEST(StateDump, WritesEveryVariableWithItsValue) {
  GameState s;
  s.handicap = -3;
  s.warhead_size = 4;
  s.score = 27;
  s.high_score = 0.5F;
  s.abm_in_flight = 1;
  s.key_text = std::string("\0H", 2);
  s.cycle_count = 4;
  // The last city and, below, the last missile record are filled, so the closing bracket or the
  // bare newline after them also shows where each table ends.
  s.city_table[5] = {1, 288};
  s.missile_table[15] = {kInFlight, 5, 140.25F, 71, -0.5F, 140.25F, 71};
  s.all_launched = true;
  s.enemy_delay_count = 2;
  s.mirv_state = kMirvDone;
  s.mirv_source = 3;
  s.idle_count = 15;
  s.sight_x = 110;
  s.sight_y = 40;
  s.sight_drawn_x = 158;
  s.sight_drawn_y = 150;
  s.launch_requested = 1;
  s.target_x = 120;
  s.target_y = 50;
  s.blast_radius = 7;
  const std::string dump = state_json(s);
  const std::vector<std::string> lines = {
      "\"handicap\": -3,",
      "\"warhead_size\": 4,",
      "\"score\": 27,",
      "\"high_score\": 0.5,",
      "\"abm_in_flight\": 1,",
      "\"key_text\": \"\\u0000H\",",
      "\"cycle_count\": 4,",
      "{\"alive\": 1, \"x\": 288}]",
      // One line, written in two.
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
      "{\"state\": 1, \"target\": 5, \"x\": 140.25, \"y\": 71, \"step_x\": -0.5, "
      "\"origin_x\": 140.25, \"origin_y\": 71}\n",
      "\"all_launched\": true,",
      "\"enemy_delay_count\": 2,",
      "\"mirv_state\": -1,",
      "\"mirv_source\": 3,",
      "\"idle_count\": 15,",
      "\"sight_x\": 110,",
      "\"sight_y\": 40,",
      "\"sight_drawn_x\": 158,",
      "\"sight_drawn_y\": 150,",
      "\"launch_requested\": 1,",
      "\"target_x\": 120,",
      "\"target_y\": 50,",
      "\"blast_radius\": 7\n}",
  };
  // A missing fragment does not stop the loop, so one run reports them all.
  for (const std::string& line : lines) {
    EXPECT_NE(dump.find(line), std::string::npos) << "missing " << line << " in\n" << dump;
  }
}

}  // namespace
}  // namespace sg::game
