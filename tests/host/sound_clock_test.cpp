// How much sound the page's host renders and sends at each look: no drift from the clock it
// plays on, the lead kept ahead of the audio output, nothing sent that is already too late.
#include "host/sound/sound_clock.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace sg::host {
namespace {

constexpr int64_t kLead = 1440;  // 30 ms at 48 kHz

// A host that renders what it is told, as the page's host does.
struct Feeder {
  SoundClock clock{kLead};
  int64_t rendered = 0;
  int64_t sent = 0;  // to the output: what the host renders on its own clock is heard by nobody
  SoundDue look(bool on_output, int64_t clock_samples) {
    const SoundDue due = clock.due(on_output, clock_samples, rendered);
    EXPECT_GE(due.skip, 0);
    EXPECT_GE(due.send, 0);
    rendered += due.skip + due.send;
    if (on_output) sent += due.send;
    return due;
  }
};

TEST(SoundClock, OnTheHostsClockRendersExactlyTheTimeThatPassed) {
  Feeder f;
  // Looks at uneven times: whatever their spacing, the samples rendered follow the clock.
  const int64_t looks[] = {1000, 1001, 1480, 9000, 9000, 9733, 48000, 1000000};
  f.look(false, looks[0]);
  for (const int64_t at : looks) {
    const SoundDue due = f.look(false, at);
    EXPECT_EQ(due.skip, 0) << "nothing is late on a clock nobody hears";
  }
  EXPECT_EQ(f.rendered, looks[7] - looks[0]) << "no drift from the clock";
}

TEST(SoundClock, AnOutputThatStartsGetsItsLeadThenFollowsItsClock) {
  Feeder f;
  f.look(false, 5000);
  f.look(false, 7000);
  EXPECT_EQ(f.rendered, 2000);
  // The output's clock counts from its own zero: the count goes on from what was rendered.
  EXPECT_EQ(f.look(true, 300).send, kLead) << "the lead at once";
  EXPECT_EQ(f.look(true, 300 + 384).send, 384);
  EXPECT_EQ(f.look(true, 300 + 384 + 128).send, 128);
  EXPECT_EQ(f.rendered, 2000 + kLead + 512);
  EXPECT_EQ(f.sent, kLead + 512);
}

TEST(SoundClock, WhatIsAlreadyLateIsRenderedButNotSent) {
  Feeder f;
  f.look(true, 0);
  // A 40 ms stall: the first 30 ms were covered by the lead, 10 ms are gone, 30 ms lie ahead.
  const SoundDue stall = f.look(true, 1920);
  EXPECT_EQ(stall.skip, 1920 - kLead);
  EXPECT_EQ(stall.send, kLead);
  // A long sleep in which nothing sounded: still only the lead is sent.
  const SoundDue sleep = f.look(true, 1920 + 28800);
  EXPECT_EQ(sleep.send, kLead);
  EXPECT_EQ(f.rendered, 1920 + 28800 + kLead) << "the tones keep their time";
}

TEST(SoundClock, AfterAPauseItCountsFromTheNextLook) {
  Feeder f;
  f.look(false, 0);
  f.look(false, 4800);
  f.clock.restart();
  // The clock ran on 10 s during the pause; none of that is sound.
  EXPECT_EQ(f.look(false, 4800 + 480000).send, 0);
  EXPECT_EQ(f.look(false, 4800 + 480000 + 100).send, 100);
  f.look(true, 1000);
  f.clock.restart();
  EXPECT_EQ(f.look(true, 50000).send, kLead) << "the drained queue gets its lead again";
  EXPECT_EQ(f.look(true, 49000).send, 0) << "a clock that steps back renders nothing";
}

}  // namespace
}  // namespace sg::host
