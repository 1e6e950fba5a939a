// Sound: tone requests in both modes and the music macro language, on a virtual clock.
#include "platform/sound.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw_macro.hpp"
#include "platform/fatal.hpp"
#include "platform/platform.hpp"
#include "tests/support/test_host.hpp"

namespace sg::platform {
namespace {

using machine::kCyclesPerUnit;
using machine::kTimerHz;
using machine::StartedTone;
using machine::ToneEntry;

// A tick is 32 units, so a one-tick tone lasts 32. The 64-bit type keeps products with unit counts
// out of narrower arithmetic.
constexpr int64_t kUnit = kCyclesPerUnit;

// Microseconds of the virtual clock at a whole number of units (the test host's own conversion).
int64_t us_at_units(int64_t units) {
  // The single division comes last, so only one fraction is dropped. Dividing earlier could miss
  // the host's clock by a microsecond and fail the exact comparisons below.
  return units * kUnit * 1'000'000 / kTimerHz;
}

class SoundTest : public ::testing::Test {
 protected:
  // Lets the player work through everything queued, then returns what it started.
  std::vector<StartedTone> drain() {
    // sounding() has to hold through silent entries (divisor 0) as well, or the wait could end at
    // a melody's first gap.
    host.wait_for_tones([](const machine::TonePlayer& t) { return !t.sounding(); });
    // Taking the list also empties it, so a test that drains repeatedly sees just the tones
    // started since the last drain.
    return machine.tones.take_started();
  }
  std::vector<ToneEntry> drained_entries() {
    std::vector<ToneEntry> entries;
    for (const StartedTone& t : drain()) entries.push_back(t.entry);
    return entries;
  }

  // Declaration order matters: the host is built on the machine, and the platform on both.
  machine::Machine machine;
  testing::TestHost host{machine};
  Platform p{machine, host};
};

// In foreground a call waits for its own tone to start, not to end. The first finds the player
// idle and returns at 0; the next two return at 32 and 64 units, as the tone before each one ends.
TEST_F(SoundTest, ForegroundTonesEachReturnOnceTheirToneHasStarted) {
  int64_t returned_us[3];
  for (int64_t& at : returned_us) {
    sound_tone(p, 440, 1.0F);
    at = host.now_us();
  }
  EXPECT_EQ(returned_us[0], 0);
  EXPECT_EQ(returned_us[1], us_at_units(32)) << "the second waits for the first tick-long tone";
  EXPECT_EQ(returned_us[2], us_at_units(64));
  EXPECT_TRUE(machine.tones.sounding());
  EXPECT_EQ(machine.tones.cycles_to_next_event(), 32 * kUnit)
      << "the third ends 3 ticks after the first call";
  const std::vector<StartedTone> started = drain();
  ASSERT_EQ(started.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(started[i].at_cycles, 32 * kUnit * i) << "tones follow one another without a gap";
    // The divisor is 1193180 / 440 = 2711.8 with the fraction dropped.
    EXPECT_EQ(started[i].entry, (ToneEntry{32, 2711}));
  }
}

TEST_F(SoundTest, BackgroundToneJoinsBehindWhatIsQueued) {
  play_music(p, "MB");
  EXPECT_TRUE(p.music.background);
  sound_tone(p, 200, 1.0F);
  sound_tone(p, 300, 0.5F);
  sound_tone(p, 50, 2.0F);
  EXPECT_EQ(host.now_us(), 0) << "background requests return at once";
  EXPECT_EQ(machine.tones.capacity(), 256u);
  const std::vector<StartedTone> started = drain();
  ASSERT_EQ(started.size(), 3u);
  // The first two tones take 32 + 16 = 48 units, so the third starts there.
  EXPECT_EQ(started[2].at_cycles, 48 * kUnit);
  EXPECT_EQ(started[2].entry, (ToneEntry{64, 23863}));
  EXPECT_EQ(machine.tones.capacity(), 1u) << "an emptied queue falls back to one entry";
  EXPECT_TRUE(p.music.background) << "the mode itself does not fall back";
}

TEST_F(SoundTest, BackgroundWaitsOnlyWhileTheQueueIsFull) {
  play_music(p, "MB");
  // One sounds and 256 wait: the queue is full, so the next request waits for one tick.
  for (int i = 0; i < 257; ++i) sound_tone(p, 100, 1.0F);
  EXPECT_EQ(host.now_us(), 0);
  EXPECT_TRUE(machine.tones.full());
  sound_tone(p, 100, 1.0F);
  EXPECT_EQ(host.now_us(), us_at_units(32));
  // During the wait one entry left the queue to sound and the new request took its place, so the
  // queue is full again.
  EXPECT_EQ(machine.tones.queued(), 256u);
}

TEST_F(SoundTest, ForegroundAgainAfterMF) {
  // Both mode commands stand in one string, and the later one decides.
  play_music(p, "MB MF");
  EXPECT_FALSE(p.music.background);
  sound_tone(p, 100, 1.0F);
  sound_tone(p, 100, 1.0F);
  EXPECT_EQ(host.now_us(), us_at_units(32));
}

TEST_F(SoundTest, FrequencyAndDurationLimits) {
  EXPECT_THROW(sound_tone(p, 36, 1.0F), FatalError);
  sound_tone(p, 37, 1.0F);
  // Read while the tone still sounds: 1193180 / 37 = 32248.1, cut to 32248.
  EXPECT_EQ(machine.tones.speaker_divisor(), 32248) << "37 Hz is the lowest tone that plays";
  try {
    sound_tone(p, 100, 65536.0F);
    FAIL() << "a duration of 65536 ticks must be refused";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.fault, Fault::IllegalFunctionCall);
    EXPECT_STREQ(e.what(), "Illegal function call");
  }
  EXPECT_THROW(sound_tone(p, 100, -1.0F), FatalError);
}

TEST_F(SoundTest, DurationRoundsToUnitsAndCaps) {
  struct Case {
    float ticks;
    uint16_t units;
  };
  const Case cases[] = {
      {1.0F, 32}, {0.5F, 16},        {1.0F / 64, 1},  // half a unit rounds up
      {0.04F, 1}, {2047.98F, 65535}, {2048.0F, 65535}, {65535.0F, 65535},
  };
  play_music(p, "MB");
  for (const Case& c : cases) {
    sound_tone(p, 1000, c.ticks);
    EXPECT_EQ(drained_entries(), (std::vector<ToneEntry>{{c.units, 1193}})) << c.ticks << " ticks";
  }
}

TEST_F(SoundTest, ZeroLengthStopsAllSound) {
  play_music(p, "MB");
  for (int i = 0; i < 5; ++i) sound_tone(p, 500, 3.0F);
  // Ten units into the first 96-unit tone, one tone sounds and four wait, so the stop below has to
  // clear both the speaker and the queue.
  host.advance_cycles(10 * kUnit);
  sound_tone(p, 500, 0.01F);  // 0.32 units: rounds to 0
  EXPECT_FALSE(machine.tones.sounding());
  EXPECT_EQ(machine.tones.queued(), 0u);
  // The four waiting tones were dropped without ever starting.
  EXPECT_EQ(machine.tones.take_started().size(), 1u);
  sound_tone(p, 500, 1.0F);
  stop_sound(p);
  EXPECT_FALSE(machine.tones.sounding());
}

// A sixteenth at the starting tempo is 72 units, split into 7/8 sound (63) and 1/8 silence (9).
// Each note thus makes two queue entries.
TEST_F(SoundTest, SixteenthNoteOfDInOctaveZero) {
  play_music(p, "L16O0D");
  EXPECT_EQ(host.now_us(), us_at_units(63)) << "foreground: returns when the gap has started";
  const std::vector<StartedTone> started = drain();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].entry, (ToneEntry{63, 16344})) << "73 Hz for 63 units";
  EXPECT_EQ(started[1].entry, (ToneEntry{9, 0})) << "then 9 units of silence";
  EXPECT_EQ(started[1].at_cycles, 63 * kUnit);
}

// The kill melody, then the victory melody continuing with what the first one left set.
TEST_F(SoundTest, SecondMelodyContinuesWithTheFirstsSettings) {
  // This string sets L16 and O0; the next one names neither, so its notes have the right pitch and
  // length only if both settings survive the call.
  play_music(p, "MBL16O0DCAB");
  EXPECT_EQ(host.now_us(), 0);
  play_music(p, "MBCDEFAB");
  EXPECT_EQ(host.now_us(), 0);
  const uint16_t divisors[] = {16344, 18356, 10847, 9700,                 // D C A B
                               18356, 16344, 14550, 13714, 10847, 9700};  // C D E F A B
  std::vector<ToneEntry> expected;
  for (uint16_t d : divisors) {
    expected.push_back({63, d});
    expected.push_back({9, 0});
  }
  EXPECT_EQ(drained_entries(), expected);
  EXPECT_EQ(p.music.octave, 0);
  EXPECT_EQ(p.music.length, 16);
}

// A quarter note is 291 units. Its 7/8 and 1/8 shares, 254.6 and 36.4, are cut separately to 254
// and 36, so the pair adds up to 290.
TEST_F(SoundTest, VictoryMelodyAtTheStartingSettings) {
  play_music(p, "MBCDEFAB");
  const int hz[] = {1047, 1175, 1319, 1397, 1760, 1976};
  std::vector<ToneEntry> expected;
  for (int f : hz) {
    expected.push_back({254, machine::divisor_for(f)});
    expected.push_back({36, 0});
  }
  EXPECT_EQ(drained_entries(), expected);
}

// The parts of the language the game never uses, each from the starting settings in background.
TEST_F(SoundTest, RestOfTheLanguage) {
  // Legato fills the whole 291 units with one entry, staccato splits them 3/4 to 1/4, and a rest
  // is one silent entry. A dot multiplies the length by 1.5 before the fraction is dropped: P8.
  // gives 218, where cutting the eighth to 145 first would give 217.
  struct Case {
    const char* commands;
    std::vector<ToneEntry> entries;
  };
  const std::vector<Case> cases = {
      {"T240 O4A", {{126, 677}, {18, 0}}},                      // d = 145 at tempo 240
      {"O4A#", {{254, 639}, {36, 0}}},                          // 1865 Hz
      {"O4A+", {{254, 639}, {36, 0}}},                          //
      {"O4B-", {{254, 639}, {36, 0}}},                          //
      {"O0E#", {{254, 13714}, {36, 0}}},                        // E sharp is F
      {"O1C-", {{254, 9700}, {36, 0}}},                         // C flat is B of the octave below
      {"O2C8", {{126, 4554}, {18, 0}}},                         // a length after the note
      {"O2C.", {{381, 4554}, {54, 0}}},                         // dotted: d = 436
      {"O2C8C", {{126, 4554}, {18, 0}, {254, 4554}, {36, 0}}},  // the length is for that note only
      {"O3>C<<C", {{254, 1139}, {36, 0}, {254, 4554}, {36, 0}}},
      {"O6>C", {{254, 1193180 / 4186}, {36, 0}}},  // ">" stops at octave 6
      {"N1N84", {{254, 18356}, {36, 0}, {254, 150}, {36, 0}}},
      {"N0", {{291, 0}}},
      {"P4P8.", {{291, 0}, {218, 0}}},
      {"ML O0D", {{291, 16344}}},
      {"MS O0D", {{218, 16344}, {72, 0}}},
      {"o0 d;", {{254, 16344}, {36, 0}}},
      {"T255 L64 O0D", {{7, 16344}, {1, 0}}},  // d = 8: 7 sounding, 1 silent
  };
  for (const Case& c : cases) {
    // Each case gets its own machine and platform, because settings outlast a call and would leak
    // into the next case.
    machine::Machine m;
    testing::TestHost h{m};
    Platform fresh{m, h};
    fresh.music.background = true;
    try {
      play_music(fresh, c.commands);
    } catch (const FatalError& e) {
      ADD_FAILURE() << c.commands << " raised " << e.what();
      // The failure is already recorded, so the remaining cases still run.
      continue;
    }
    h.wait_for_tones([](const machine::TonePlayer& t) { return !t.sounding(); });
    std::vector<ToneEntry> got;
    for (const StartedTone& t : m.tones.take_started()) got.push_back(t.entry);
    EXPECT_EQ(got, c.entries) << c.commands;
  }
}

TEST_F(SoundTest, SettingsPersistAcrossCalls) {
  play_music(p, "MB T200 ML O2 L8");
  EXPECT_TRUE(p.music.background);
  EXPECT_EQ(p.music.tempo, 200);
  EXPECT_EQ(p.music.style, MusicStyle::Legato);
  EXPECT_EQ(p.music.octave, 2);
  EXPECT_EQ(p.music.length, 8);
  // Only the style changes here.
  play_music(p, "MN");
  EXPECT_EQ(p.music.style, MusicStyle::Normal);
  EXPECT_TRUE(machine.tones.take_started().empty()) << "settings alone play nothing";
}

TEST_F(SoundTest, SubStringsThroughX) {
  sg::platform::TextVariable phrase;
  sg::platform::assign_text(p, phrase, "CD");
  // X is followed by a reference to the variable, not by its letters. The E after it proves that
  // playing resumes in the outer string once the inner one ends.
  play_music(p, "MB O0 X" + text_reference(p, phrase) + "E");
  const std::vector<ToneEntry> expected = {{254, 18356}, {36, 0},      {254, 16344},
                                           {36, 0},      {254, 14550}, {36, 0}};
  EXPECT_EQ(drained_entries(), expected);
}

// Many cases lie one step past a limit: octave 6, length 64, tempo 255, note 84. O0C- and O6B#
// fail the same way, since N1 is the lowest C and N84 the highest B, and they would need notes 0
// and 85. Others lack a number or a known letter.
TEST_F(SoundTest, BadCommandsAreIllegalFunctionCalls) {
  const char* const bad[] = {"O7",  "L0",   "L65",  "O",    "L",  "LO4", "Q",
                             "MZ",  "M",    "T31",  "T256", "P0", "N85", "C0",
                             "C65", "O0C-", "O6B#", "N",    "X",  "I",   "O123456"};
  for (const char* commands : bad) {
    machine::Machine m;
    testing::TestHost h{m};
    Platform fresh{m, h};
    fresh.music.background = true;
    try {
      play_music(fresh, commands);
      // Reached only when nothing was thrown.
      ADD_FAILURE() << commands << " was accepted";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.fault, Fault::IllegalFunctionCall) << commands;
    }
  }
}

TEST_F(SoundTest, NotesBeforeABadCommandHaveBeenQueued) {
  EXPECT_THROW(play_music(p, "MB O0 DC Q"), FatalError);
  // D and C each left a tone and a gap. The error at Q takes back nothing already queued.
  EXPECT_EQ(drained_entries().size(), 4u);
}

}  // namespace
}  // namespace sg::platform
