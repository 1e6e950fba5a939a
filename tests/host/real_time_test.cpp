// The real-time hosts' clock and pass pacing.
#include "host/real_time/real_time.hpp"

#include <gtest/gtest.h>

namespace sg::host {
namespace {

TEST(PassPacer, PassesFollowOnePeriodApartFromTheBattlesStart) {
  PassPacer pacer(40'000);
  pacer.start(1'000'000);
  EXPECT_EQ(pacer.next_due(1'005'000), 1'040'000) << "the first pass lasts a whole period too";
  // Woken 300 us late, the pass drew for 200 us: the next is still due on the period's beat.
  EXPECT_EQ(pacer.next_due(1'040'500), 1'080'000) << "late wake-ups must not slow the rate";
  // A pass longer than its period: the count starts again from its end, with no rush to catch up.
  EXPECT_EQ(pacer.next_due(1'130'000), 1'130'000);
  EXPECT_EQ(pacer.next_due(1'130'010), 1'170'000);
}

TEST(PausableClock, LeavesOutEveryPause) {
  PausableClock clock;
  EXPECT_EQ(clock.now_us(100), 100);
  EXPECT_TRUE(clock.set_paused(true, 150));
  EXPECT_FALSE(clock.set_paused(true, 300)) << "pausing again changes nothing";
  EXPECT_EQ(clock.now_us(400), 150) << "the clock stands still while paused";
  EXPECT_TRUE(clock.set_paused(false, 500));
  EXPECT_EQ(clock.now_us(600), 250) << "350 us of pause are left out";
  EXPECT_TRUE(clock.set_paused(true, 700));
  EXPECT_TRUE(clock.set_paused(false, 800));
  EXPECT_EQ(clock.now_us(900), 450) << "pauses add up: 350 us and 100 us";
}

}  // namespace
}  // namespace sg::host
