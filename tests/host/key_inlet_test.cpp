// The real-time hosts' way into the key buffer: live keys, a recording's keys by the count of
// key reads, the hand-over between them, and what the recorder is told.
#include "host/keys/key_inlet.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/recording/read_recording.hpp"
#include "host/recording/script.hpp"
#include "machine/key_buffer.hpp"
#include "support/files.hpp"

namespace sg::host {
namespace {

using machine::Key;

const Key kA{'a', 30};
const Key kB{'b', 48};
const Key kEnter{13, 28};

std::string text_of(const machine::TimeOfDay& time) {
  return clock_text(time);
}

// Popping empties the buffer, so each check sees only the keys delivered since the last drain.
std::vector<Key> drain(machine::KeyBuffer& keys) {
  std::vector<Key> out;
  while (const auto key = keys.pop()) out.push_back(*key);
  return out;
}

// The reads value is the count of key reads at which the key falls due: key_at(1, kA) stays back
// until count_read() has run once. The event's kind is left at its default, so that default has to
// mean a key.
ReplayEvent key_at(int64_t reads, Key key) {
  ReplayEvent event;
  event.reads = reads;
  event.key = key;
  return event;
}

TEST(KeyInlet, LiveKeysGoInInOrderAndAreRecorded) {
  const auto path = sg::testing::test_dir("key_inlet") / "live.txt";
  std::string error;
  auto recorder = Recorder::open(path.string(), error);
  ASSERT_TRUE(recorder) << error;
  // With std::nullopt there is nothing to replay, so typed keys pass from the start. The recorder
  // goes in as a raw pointer and has to outlive the calls made on the inlet.
  KeyInlet inlet(recorder.get(), std::nullopt);
  machine::KeyBuffer keys;
  inlet.type(kA);
  inlet.type(kB);
  inlet.deliver(keys);
  EXPECT_EQ(drain(keys), (std::vector<Key>{kA, kB}));
  inlet.type(kEnter);
  inlet.drop_typed();  // typed while paused
  inlet.deliver(keys);
  EXPECT_TRUE(drain(keys).empty()) << "a key dropped while paused must never arrive";
  inlet.count_read();
  inlet.count_read();
  EXPECT_EQ(recorder->reads(), 2);
  EXPECT_EQ(text_of(inlet.time_of_day({10, 11, 12, 13})), "10:11:12.13");
  // The recorder is let go before the file is read back, so that its output is complete; the inlet
  // is not used after this.
  recorder.reset();
  const std::string text = sg::testing::read_file(path);
  // One search for both lines checks the order too: b has to follow a directly.
  EXPECT_NE(text.find("key a\nkey b\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("enter"), std::string::npos) << "the dropped key is not recorded";
  EXPECT_NE(text.find("clock 10:11:12.13"), std::string::npos) << text;
}

TEST(KeyInlet, ARecordingPlaysByKeyReadsThenTheLiveKeysTakeOverWhenTheProgramWaits) {
  ReplayEvent clock;
  clock.kind = ReplayEvent::Kind::Clock;
  clock.reads = 0;
  // 08:00 is 8 * 3600 * 100 = 2,880,000 hundredths. A whole day is 8,640,000, so the cast to
  // int32_t loses nothing.
  clock.clock_hundredths = static_cast<int32_t>(machine::to_hundredths({8, 0, 0, 0}));
  KeyInlet inlet(nullptr, std::vector<ReplayEvent>{clock, key_at(1, kA), key_at(2, kB)});
  machine::KeyBuffer keys;
  EXPECT_EQ(text_of(inlet.time_of_day({12, 0, 0, 0})), "08:00:00.00")
      << "the recorded time of day, not the live one";
  // This Enter is dropped, not held back: had it been kept, the drain after the hand-over would
  // find two Enters instead of one.
  inlet.type(kEnter);  // live, while the recording plays: reaches nothing
  inlet.deliver(keys);
  EXPECT_TRUE(drain(keys).empty()) << "no recorded key is due before the first read";
  inlet.count_read();
  inlet.deliver(keys);
  EXPECT_EQ(drain(keys), std::vector<Key>{kA});
  inlet.count_read();
  inlet.deliver(keys);
  EXPECT_EQ(drain(keys), std::vector<Key>{kB});
  EXPECT_TRUE(inlet.replaying()) << "a run that was not ended from outside plays on to a prompt";
  // Using up the last recorded key does not end the replay by itself; this call does, and only
  // then do typed keys and the live time of day get through.
  inlet.end_replay_if_over(true);
  EXPECT_FALSE(inlet.replaying());
  inlet.type(kEnter);
  inlet.deliver(keys);
  EXPECT_EQ(drain(keys), std::vector<Key>{kEnter}) << "the live keys play on";
  EXPECT_EQ(text_of(inlet.time_of_day({12, 0, 0, 0})), "12:00:00.00");
}

TEST(KeyInlet, ARecordingEndedFromOutsideHandsOverAtOnce) {
  ReplayEvent quit;
  quit.kind = ReplayEvent::Kind::Quit;
  // The quit falls due at the same read as the key before it, so a single deliver() has to put the
  // key in the buffer and also end the replay.
  quit.reads = 1;
  KeyInlet inlet(nullptr, std::vector<ReplayEvent>{key_at(1, kA), quit});
  machine::KeyBuffer keys;
  inlet.count_read();
  inlet.deliver(keys);
  EXPECT_FALSE(inlet.replaying()) << "at the recorded quit the live keys take over unasked";
  EXPECT_EQ(drain(keys), std::vector<Key>{kA});
}

// A key typed into a full buffer is lost, as on the machine, and so it is not recorded: the
// replay puts into the buffer exactly the keys that went in live.
TEST(KeyInlet, AKeyLostToAFullBufferIsNotRecorded) {
  const auto path = sg::testing::test_dir("key_inlet") / "full.txt";
  std::string error;
  auto recorder = Recorder::open(path.string(), error);
  ASSERT_TRUE(recorder) << error;
  KeyInlet inlet(recorder.get(), std::nullopt);
  machine::KeyBuffer keys;
  std::vector<Key> typed;
  // The keys run from 'a' to 't' with scan codes 30 to 49, all different, so a lost or misplaced
  // key shows up in the comparisons. Twenty has to stay above kCapacity, or no key would be lost.
  for (int i = 0; i < 20; ++i) {
    typed.push_back({static_cast<uint8_t>('a' + i), static_cast<uint8_t>(30 + i)});
    inlet.type(typed.back());
  }
  inlet.deliver(keys);
  const std::vector<Key> went_in = drain(keys);
  ASSERT_EQ(went_in.size(), machine::KeyBuffer::kCapacity);
  // This read sets the Enter apart from the first batch in the recording. Without it the replay
  // would have every key due at once, and the Enter would meet a full buffer.
  inlet.count_read();
  inlet.type(kEnter);  // room again: this one goes in
  inlet.deliver(keys);
  EXPECT_EQ(drain(keys), std::vector<Key>{kEnter});
  recorder.reset();

  std::string text = sg::testing::read_file(path);
  std::vector<Key> recorded;
  // The text is parsed twice: as a script to list the keys whatever their timing, then as a
  // recording to check at which read each one arrives.
  auto script = parse_script(text, error);
  ASSERT_TRUE(script) << error;
  for (const ScriptCommand& command : script->commands) {
    recorded.insert(recorded.end(), command.keys.begin(), command.keys.end());
  }
  std::vector<Key> expected = went_in;
  expected.push_back(kEnter);
  EXPECT_EQ(recorded, expected) << "the recording holds the keys that went in, no other\n" << text;
  auto events = read_recording(text, error);
  ASSERT_TRUE(events) << error;
  KeyInlet replay(nullptr, std::move(*events));
  // No read has been counted yet, so only the keys recorded before the first read may arrive here.
  replay.deliver(keys);
  EXPECT_EQ(drain(keys), went_in) << "the recording:\n" << text;
  replay.count_read();
  replay.deliver(keys);
  EXPECT_EQ(drain(keys), std::vector<Key>{kEnter}) << "the recording:\n" << text;
}

}  // namespace
}  // namespace sg::host
