// The way into the machine's key buffer for a host on real time: the keys typed live, or while a
// recording plays, its keys by the count of the program's key reads; each key that goes in is
// recorded, and so is each time of day the program reads.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/recording/record.hpp"
#include "machine/clock.hpp"
#include "machine/key_buffer.hpp"

namespace sg::host {

class KeyInlet {
 public:
  KeyInlet(Recorder* recorder, std::optional<std::vector<ReplayEvent>> replay);

  // Where a host's adapters put the keys typed live, in order.
  std::vector<machine::Key>& typed() { return typed_; }
  void type(const machine::Key& key) { typed_.push_back(key); }
  // Keys typed while paused reach nothing.
  void drop_typed() { typed_.clear(); }

  // The program has read the keyboard once more (as its poll_keys call ends).
  void count_read();
  // The program has finished one more wait (as a wait for time, tones or a key returns).
  void count_wait() {
    if (recorder_) recorder_->waited();
  }
  // Moves what is due into the buffer: the recording's keys while one plays (what is typed live
  // then reaches nothing), else the keys typed. A key typed into a full buffer is lost, as on
  // the machine.
  void deliver(machine::KeyBuffer& keys);
  // The live keys take over once the recording has no more to give: at once where the recorded
  // run was ended from outside, else when the program waits for a key.
  void end_replay_if_over(bool program_waits);
  bool replaying() const { return replay_.has_value(); }
  // The player takes over before the recording has run out: what is left of it is dropped.
  void end_replay() { replay_.reset(); }
  // The time of day the program reads: the recorded one while a recording gives it, else live.
  machine::TimeOfDay time_of_day(const machine::TimeOfDay& live);

 private:
  Recorder* recorder_;
  std::optional<ReplayCursor> replay_;
  std::vector<machine::Key> typed_;
  int64_t key_reads_ = 0;
};

}  // namespace sg::host
