// The key buffer's inlet for the window and the page: live keys or a recording's, recorded.
#include "host/keys/key_inlet.hpp"

#include <cstdio>

namespace sg::host {

KeyInlet::KeyInlet(Recorder* recorder, std::optional<std::vector<ReplayEvent>> replay)
    : recorder_(recorder) {
  // An empty recording still starts a replay; only an absent one leaves the keys live from the
  // start.
  if (replay) replay_.emplace(std::move(*replay));
}

void KeyInlet::count_read() {
  ++key_reads_;
  if (recorder_) recorder_->read();
}

void KeyInlet::deliver(machine::KeyBuffer& keys) {
  if (replay_) {
    // During a replay, keys already waiting here are dropped in favour of the recording's.
    typed_.clear();
    replay_->take_keys(key_reads_, typed_);
  }
  for (const machine::Key& key : typed_) {
    // A key the buffer refuses is not recorded.
    if (keys.push(key) && recorder_) recorder_->key(key);
  }
  typed_.clear();
  end_replay_if_over(false);
}

void KeyInlet::end_replay_if_over(bool program_waits) {
  if (!replay_ || !replay_->finished(key_reads_)) return;
  // A recording that has run out goes on until the program waits, unless it has reached its quit.
  if (!program_waits && !replay_->at_quit(key_reads_)) return;
  replay_.reset();
  std::fprintf(stderr, "skyward-guard: the recording has ended; the keys play on\n");
}

machine::TimeOfDay KeyInlet::time_of_day(const machine::TimeOfDay& live) {
  machine::TimeOfDay time = live;
  if (replay_) {
    if (const auto recorded = replay_->take_clock()) time = *recorded;
  }
  // Records the time actually given, replayed or live.
  if (recorder_) recorder_->clock(time);
  return time;
}

}  // namespace sg::host
