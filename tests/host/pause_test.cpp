// Who owns a pause: a pause is undone only by what caused it (or by the player).
#include "host/real_time/pause.hpp"

#include <gtest/gtest.h>

namespace sg::host {
namespace {

using Cause = PauseOwner::Cause;

enum class Step { Toggle, Away, Back };

// Turns a step from a table or list into the call on the pause, so that the tests can hold
// sequences as data.
void apply(PauseOwner& pause, Step step) {
  switch (step) {
    case Step::Toggle:
      pause.player_toggled();
      break;
    case Step::Away:
      pause.looked_away();
      break;
    case Step::Back:
      pause.came_back();
      break;
  }
}

// Three causes times three steps make nine rows, so each pairing is covered; a new cause or step
// needs rows of its own.
TEST(PauseOwner, EachStepFromEachState) {
  struct Case {
    Cause from;
    Step step;
    Cause to;
    const char* why;
  };
  const Case cases[] = {
      {Cause::None, Step::Toggle, Cause::Player, "the player pauses"},
      {Cause::None, Step::Away, Cause::Away, "looking away pauses"},
      {Cause::None, Step::Back, Cause::None, "coming back to a running game changes nothing"},
      {Cause::Player, Step::Toggle, Cause::None, "the player ends the own pause"},
      {Cause::Player, Step::Away, Cause::Player, "looking away keeps the player's pause"},
      {Cause::Player, Step::Back, Cause::Player, "coming back must not end the player's pause"},
      {Cause::Away, Step::Toggle, Cause::None, "the player may end a pause taken while away"},
      {Cause::Away, Step::Away, Cause::Away, "looking away twice is one pause"},
      {Cause::Away, Step::Back, Cause::None, "coming back ends the pause looking away took"},
  };
  for (const Case& c : cases) {
    PauseOwner pause;
    // The starting state is reached through the public calls, as there is nothing to do for
    // Cause::None: a new PauseOwner starts there.
    if (c.from == Cause::Player) pause.player_toggled();
    if (c.from == Cause::Away) pause.looked_away();
    // If the start is wrong the row proves nothing, so the test stops here.
    ASSERT_EQ(pause.cause(), c.from);
    apply(pause, c.step);
    EXPECT_EQ(pause.cause(), c.to) << c.why;
    EXPECT_EQ(pause.paused(), c.to != Cause::None) << c.why;
  }
}

TEST(PauseOwner, ThePlayersPauseOutlastsAnAbsenceThatBeganAfterIt) {
  // Paused, then the tab is hidden and shown again: still paused until the player resumes.
  PauseOwner pause;
  // The cause goes None, Player, Player, Player: neither Away nor Back may change it.
  for (Step step : {Step::Toggle, Step::Away, Step::Back}) apply(pause, step);
  EXPECT_TRUE(pause.paused());
  // One toggle is enough to resume, as the absence did not stack a second pause on the player's.
  apply(pause, Step::Toggle);
  EXPECT_FALSE(pause.paused());
}

}  // namespace
}  // namespace sg::host
