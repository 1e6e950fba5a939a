// The real-time hosts' clock and pass pacing, and what the shared real-time host decides: when
// passes start, how often frames are shown, when a wait for tones or a prompt looks again.
#include "host/real_time/real_time.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "host/support/stepped_host.hpp"
#include "machine/machine.hpp"
#include "machine/tone_player.hpp"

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

// Passes as the program makes them (work, then the host's pace_pass), on a clock that moves only
// as the host waits: each pass starts one period after the one before, or at once after a pass
// that ran a period or more, and the count goes on from there, never catching up.
TEST(PassPacing, APassThatRanLongStartsTheCountAgainWithNoRush) {
  constexpr int64_t kPeriod = 40'000;
  struct Case {
    const char* name;
    std::vector<int64_t> work_us;    // how long each pass draws, the first from start_pacing
    std::vector<int64_t> starts_us;  // when each next pass starts
  };
  const Case cases[] = {
      {"on time", {5'000, 5'000, 5'000}, {40'000, 80'000, 120'000}},
      {"a pass of no work", {0, 0}, {40'000, 80'000}},
      {"a pass of exactly one period",
       {5'000, 40'000, 5'000, 5'000},
       {40'000, 80'000, 120'000, 160'000}},
      {"a pass a period and a half long", {5'000, 60'000, 5'000}, {40'000, 100'000, 140'000}},
      {"a pass two periods long",
       {5'000, 80'000, 5'000, 5'000},
       {40'000, 120'000, 160'000, 200'000}},
      {"a pass just short of a period", {5'000, 39'999, 5'000}, {40'000, 80'000, 120'000}},
  };
  for (const Case& c : cases) {
    machine::Machine machine;
    testing::SteppedHost host(machine, nullptr, std::nullopt, kPeriod);
    host.start_pacing();
    std::vector<int64_t> starts;
    for (const int64_t work : c.work_us) {
      host.spend(work);
      host.pace_pass();
      starts.push_back(host.now_us());
    }
    EXPECT_EQ(starts, c.starts_us) << c.name;
  }
}

// A picture that changes all the time (a battle drawn while the program never waits long) is
// shown at most 60 times a second, a frame time apart at the least.
TEST(Frames, AreShownAtMost60ASecond) {
  machine::Machine machine;
  testing::SteppedHost host(machine, nullptr);
  machine::switch_mode(machine.video, machine::AdapterMode::Graphics320);
  for (int ms = 0; ms < 1000; ++ms) {
    machine.video.pixel(ms % 320, 0) ^= 1;
    machine.video.touch();
    host.wait_until(host.now_us() + 1000);
  }
  ASSERT_GE(host.presented.size(), 2U);
  EXPECT_LE(host.presented.size(), 61U) << "frames in one second";
  for (size_t i = 1; i < host.presented.size(); ++i) {
    EXPECT_GE(host.presented[i] - host.presented[i - 1], kFrameUs) << "frame " << i;
  }
  EXPECT_GE(host.presented.size(), 55U) << "a changing picture is shown at the full rate";
}

// The sound's clock moves in blocks, not on the host's: a wait for tones looks again half-way
// through the time left (never later), and at least a millisecond on.
TEST(TonesWait, LooksAgainHalfWayThroughTheTimeLeft) {
  machine::Machine machine;
  testing::SteppedHost host(machine, nullptr);
  struct Case {
    int64_t cycles_left;
    int64_t wake_after_us;
  };
  const int64_t hz = machine::kTimerHz;
  const Case cases[] = {
      {hz, 500'000},             // a second left: look in half a second
      {hz / 10, 50'000},         // a tenth: in a twentieth
      {hz / 500, 1'000},         // 2 ms: in 1 ms
      {hz / 5000, kToneLookUs},  // 0.2 ms: not sooner than the shortest look
      {0, kToneLookUs},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host.tones_wake_us(c.cycles_left) - host.now_us(), c.wake_after_us)
        << c.cycles_left << " cycles left";
  }

  // And so the wait for a tone of a second sleeps half-way, then half of what is left, ...
  machine.tones.enqueue({18, 1193});  // 1 kHz for 18 ticks of the 18.2 Hz clock: about a second
  const int64_t start = host.now_us();
  host.wait_for_tones(
      [](const machine::TonePlayer& t) { return t.queued() == 0 && !t.sounding(); });
  ASSERT_GE(host.wakes_asked.size(), 2U);
  const int64_t tone_us = host.now_us() - start;
  EXPECT_LE(host.wakes_asked[0] - start, tone_us / 2 + 1)
      << "the first look, for a tone of " << tone_us << " us";
}

// While a recording plays, its keys come by the count of key reads: a prompt looks again every
// frame, where a live prompt sleeps until a key comes (or its host's longest wait).
TEST(PromptWait, IsOneFrameWhileARecordingPlaysAndTheHostsOwnWhenLive) {
  machine::Machine machine;
  ReplayEvent later;
  later.reads = 1000;
  later.key = {'a', 30};
  testing::SteppedHost replaying(machine, nullptr, std::vector<ReplayEvent>{later});
  replaying.input_wait = 500'000;
  replaying.wait_for_input();
  ASSERT_TRUE(replaying.replaying());
  ASSERT_FALSE(replaying.wakes_asked.empty());
  EXPECT_EQ(replaying.wakes_asked.back(), kReplayInputWaitUs);
  EXPECT_EQ(kReplayInputWaitUs, kFrameUs);

  machine::Machine live_machine;
  testing::SteppedHost live(live_machine, nullptr);
  live.input_wait = 500'000;
  live.wait_for_input();
  ASSERT_FALSE(live.wakes_asked.empty());
  EXPECT_EQ(live.wakes_asked.back(), 500'000);
}

}  // namespace
}  // namespace sg::host
