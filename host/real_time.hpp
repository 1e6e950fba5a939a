// What the real-time hosts (the window and the page) share about time: the program's clock,
// which stands still while the player pauses, and the pacing of battle passes on it.
#pragma once

#include <cstdint>

namespace sg::host {

// The program's clock: the host's raw clock less every pause, so that waits and passes go on
// where they stopped.
class PausableClock {
 public:
  int64_t now_us(int64_t raw_us) const {
    return (paused_ ? pause_began_raw_us_ : raw_us) - paused_total_us_;
  }
  bool paused() const { return paused_; }
  // Returns whether the state changed.
  bool set_paused(bool paused, int64_t raw_us) {
    if (paused == paused_) return false;
    if (paused) {
      pause_began_raw_us_ = raw_us;
    } else {
      paused_total_us_ += raw_us - pause_began_raw_us_;
    }
    paused_ = paused;
    return true;
  }

 private:
  bool paused_ = false;
  int64_t pause_began_raw_us_ = 0;
  int64_t paused_total_us_ = 0;
};

// Battle passes one period apart, counted from the battle's start.
class PassPacer {
 public:
  explicit PassPacer(int64_t period_us) : period_us_(period_us) {}
  void start(int64_t now_us) { last_us_ = now_us; }
  // At the end of a pass: the time until which to wait before the next one. A pass that took
  // longer than its period starts the count again (returns now_us) rather than rushing to catch
  // up; otherwise the count goes on from the previous target, not from the moment of waking, so
  // late wake-ups never slow the rate.
  int64_t next_due(int64_t now_us) {
    if (last_us_ < 0 || now_us >= last_us_ + period_us_) {
      last_us_ = now_us;
    } else {
      last_us_ += period_us_;
    }
    return last_us_;
  }

 private:
  int64_t period_us_;
  int64_t last_us_ = -1;
};

}  // namespace sg::host
