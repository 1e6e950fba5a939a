// The tone player: back-to-back entries, the queue's capacity, stopping, and the start log.
#include "machine/tone_player.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace sg::machine {
namespace {

// Entry lengths are given in units while the player's clock runs in cycles, so {10, 1000} lasts 10
// * kUnit cycles.
constexpr int64_t kUnit = kCyclesPerUnit;

TEST(ToneDivisor, TruncatedSoTheToneIsAtOrJustAbove) {
  struct Case {
    int hz;
    uint16_t divisor;
  };
  // 1193180 / hz, truncated: the timer can only divide its clock by whole numbers.
  const Case cases[] = {{37, 32248},  {50, 23863}, {73, 16344}, {440, 2711},
                        {1000, 1193}, {19, 62798}, {7902, 150}};
  for (const Case& c : cases) {
    EXPECT_EQ(divisor_for(c.hz), c.divisor) << c.hz << " Hz";
    // Truncating gives a smaller divisor and so a higher pitch: 1193180 / 440 is 2711.8, and 2711
    // sounds at about 440.1 Hz. The error grows with the pitch, and 7902 Hz is the widest here:
    // divisor 150 gives about 7954.5 Hz, still inside the 1% allowed below.
    const double sounded = sounded_hz({1, c.divisor});
    EXPECT_GE(sounded, c.hz) << "the truncated divisor sounds at or just above the request";
    EXPECT_LT(sounded, c.hz * 1.01);
  }
  EXPECT_EQ(sounded_hz({5, 0}), 0.0) << "divisor 0 is silence";
}

TEST(TonePlayer, StartsAtOnceWhenIdleAndFallsSilentAfterItsLength) {
  TonePlayer player;
  // On an idle player the entry starts within the call itself, so it sounds before any advance and
  // does not count as queued.
  player.enqueue({10, 1000});
  EXPECT_TRUE(player.sounding());
  EXPECT_EQ(player.speaker_divisor(), 1000);
  EXPECT_EQ(player.queued(), 0u);
  EXPECT_EQ(player.cycles_to_next_event(), 10 * kUnit);
  player.advance(10 * kUnit - 1);
  EXPECT_EQ(player.speaker_divisor(), 1000) << "one cycle before its end the tone still sounds";
  player.advance(1);
  EXPECT_FALSE(player.sounding());
  EXPECT_EQ(player.speaker_divisor(), 0);
  // -1 says that nothing is pending, so a caller must not take it for a number of cycles to wait.
  EXPECT_EQ(player.cycles_to_next_event(), -1);
  EXPECT_EQ(player.now_cycles(), 10 * kUnit);
}

TEST(TonePlayer, HandsOverWithoutGapWithinOneAdvance) {
  TonePlayer player;
  // A new player has room for one waiting entry. Here the first entry starts at once and three
  // more have to wait behind it.
  player.set_capacity(256);
  player.advance(5);  // the clock need not start at 0
  player.enqueue({3, 100});
  player.enqueue({2, 200});
  player.enqueue({4, 0});
  player.enqueue({1, 300});
  // One big step crosses three boundaries and stops inside the last entry.
  player.advance(3 * kUnit + 2 * kUnit + 4 * kUnit + 7);
  // The step is 9 units and 7 cycles, and the first three entries take 3 + 2 + 4 = 9 units, so the
  // last one is 7 cycles in.
  EXPECT_EQ(player.speaker_divisor(), 300);
  EXPECT_EQ(player.cycles_to_next_event(), kUnit - 7);
  const std::vector<StartedTone> started = player.take_started();
  ASSERT_EQ(started.size(), 4u);
  // Starts are absolute clock times, offset by the 5 cycles that passed before the first enqueue.
  // The silent entry {4, 0} is logged like the others.
  const int64_t expected_at[] = {5, 5 + 3 * kUnit, 5 + 5 * kUnit, 5 + 9 * kUnit};
  const ToneEntry expected_entry[] = {{3, 100}, {2, 200}, {4, 0}, {1, 300}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(started[i].at_cycles, expected_at[i])
        << "entry " << i << " starts when the one before ends";
    EXPECT_EQ(started[i].entry, expected_entry[i]);
  }
  EXPECT_TRUE(player.take_started().empty()) << "taking the log empties it";
}

TEST(TonePlayer, CapacityReturnsToOneWhenTheQueueRunsDry) {
  TonePlayer player;
  EXPECT_EQ(player.capacity(), 1u);
  player.set_capacity(256);
  player.enqueue({1, 100});
  player.enqueue({1, 200});
  EXPECT_EQ(player.queued(), 1u);
  EXPECT_FALSE(player.full());
  // This ends the first entry and starts the second, so the queue is empty while an entry still
  // plays. The capacity drops only at the next boundary, where nothing is left to start.
  player.advance(kUnit);
  EXPECT_EQ(player.capacity(), 256u) << "the last entry still sounds: the player has not stopped";
  EXPECT_EQ(player.queued(), 0u);
  player.advance(kUnit);
  EXPECT_FALSE(player.sounding());
  EXPECT_EQ(player.capacity(), 1u);
  player.enqueue({1, 100});
  player.enqueue({1, 100});
  EXPECT_TRUE(player.full()) << "one waiting entry fills a queue of capacity 1";
}

TEST(TonePlayer, StopAllCutsOffAndEmpties) {
  TonePlayer player;
  player.set_capacity(256);
  // The first entry starts at once and four wait; at 100 units each, none of those would have
  // started by the time of the stop.
  for (int i = 0; i < 5; ++i) player.enqueue({100, 500});
  player.advance(kUnit);
  player.stop_all();
  EXPECT_FALSE(player.sounding());
  EXPECT_EQ(player.speaker_divisor(), 0);
  EXPECT_EQ(player.queued(), 0u);
  EXPECT_EQ(player.capacity(), 1u);
  player.advance(1000 * kUnit);
  // The one logged start is that of the entry that was cut off: stopping leaves the log as it is.
  EXPECT_EQ(player.take_started().size(), 1u) << "nothing queued before the stop starts after it";
  EXPECT_EQ(player.now_cycles(), 1001 * kUnit) << "the clock runs on while silent";
}

TEST(TonePlayer, AdvanceSpanStopsAtEachEntryBoundary) {
  TonePlayer player;
  player.set_capacity(256);
  player.enqueue({2, 100});
  player.enqueue({1, 0});
  // A span has a single divisor, so it ends at the requested step or at the entry's end, whichever
  // comes first: 10 units are asked for and 2 are returned. A caller has to go by the returned
  // cycles, not by the step it asked for.
  const ToneSpan a = player.advance_span(10 * kUnit);
  EXPECT_EQ(a.cycles, 2 * kUnit);
  EXPECT_EQ(a.divisor, 100);
  const ToneSpan b = player.advance_span(kUnit / 2);
  EXPECT_EQ(b.cycles, kUnit / 2);
  EXPECT_EQ(b.divisor, 0) << "a silent entry plays as divisor 0";
  // sounding() means that an entry is being played, even a silent one.
  EXPECT_TRUE(player.sounding());
  const ToneSpan c = player.advance_span(10 * kUnit);
  EXPECT_EQ(c.cycles, kUnit / 2);
  const ToneSpan d = player.advance_span(10 * kUnit);
  EXPECT_EQ(d.cycles, 10 * kUnit) << "when idle, the whole step passes in silence";
  EXPECT_EQ(d.divisor, 0);
  // The clock moves by what the spans returned, 2 + 1/2 + 1/2 + 10 units, not by what was asked.
  EXPECT_EQ(player.now_cycles(), 13 * kUnit);
}

TEST(TonePlayer, StartLogKeepsOnlyTheNewestWhenNeverRead) {
  TonePlayer player;
  const size_t total = 2 * TonePlayer::kMaxStartedKept + 10;
  for (size_t i = 0; i < total; ++i) {
    // Each entry ends before the next is added, so it starts at once, at i * kUnit. The divisor
    // stays within 1 to 60000, which fits 16 bits and is never the silent 0.
    player.enqueue({1, static_cast<uint16_t>(i % 60000 + 1)});
    player.advance(kUnit);
  }
  const std::vector<StartedTone> started = player.take_started();
  ASSERT_LE(started.size(), 2 * TonePlayer::kMaxStartedKept);
  ASSERT_GE(started.size(), TonePlayer::kMaxStartedKept);
  EXPECT_EQ(started.back().at_cycles, static_cast<int64_t>(total - 1) * kUnit)
      << "the newest is kept";
  for (size_t i = 1; i < started.size(); ++i) {
    // Starts exactly one unit apart show that entries were dropped from the old end only.
    ASSERT_EQ(started[i].at_cycles - started[i - 1].at_cycles, kUnit) << "no hole in what is kept";
  }
}

// The game thread appends while an audio thread advances: every entry is played exactly once and
// the clock sums to the lengths.
TEST(TonePlayer, TwoThreadsSeeEveryEntryOnce) {
  TonePlayer player;
  constexpr int kEntries = 2000;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    while (!done.load() || player.sounding()) player.advance_span(kUnit / 3);
  });
  for (int i = 0; i < kEntries; ++i) {
    while (player.full()) std::this_thread::yield();
    // Only this thread adds entries, so the room seen by full() cannot be taken before this call.
    // The divisor i + 1 serves as the entry's number when the log is checked.
    player.enqueue({1, static_cast<uint16_t>(i + 1)});
  }
  // Set only after the last enqueue: once the audio thread sees it, no entry is still to come, and
  // sounding() keeps that thread going until the last one has ended.
  done = true;
  audio.join();
  // The log is read once, after the join, so all 2000 starts must fit within what the player
  // keeps.
  const std::vector<StartedTone> started = player.take_started();
  ASSERT_EQ(started.size(), static_cast<size_t>(kEntries));
  for (int i = 0; i < kEntries; ++i) EXPECT_EQ(started[i].entry.divisor, i + 1);
  EXPECT_FALSE(player.sounding());
}

}  // namespace
}  // namespace sg::machine
