// What the real-time hosts (the window and the page) share about time: the program's clock,
// which stands still while the player pauses, the pacing of battle passes on it, the adapter's
// blink rates, and the waits built on them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "machine/host.hpp"
#include "machine/render.hpp"
#include "machine/video.hpp"

namespace sg::host {

// A time that never comes.
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
// Frames are presented at most this often while the program runs without waiting.
constexpr int64_t kFrameUs = 16'667;
// The adapter's blink rates: text blinks every 16 frames of its 60 Hz display, the cursor every 8.
constexpr int64_t kBlinkHalfUs = 266'667;
constexpr int64_t kCursorHalfUs = 133'333;

// Whether a blinking thing shows at this moment, and when it next turns on or off.
inline bool phase_visible(int64_t now_us, int64_t half_period_us) {
  return (now_us / half_period_us) % 2 == 0;
}
inline int64_t next_phase_change(int64_t now_us, int64_t half_period_us) {
  return (now_us / half_period_us + 1) * half_period_us;
}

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

// The picture a host rendered last, and what it depends on beyond video memory: the blink phases
// of text and cursor at the moment it was rendered.
class RenderedPicture {
 public:
  // Renders the adapter's picture as it shows at now_us into frame.
  void render(const machine::Video& video, int64_t now_us, machine::Frame& frame);
  // Whether the adapter would show something else at now_us (it changed, or a blink turned).
  bool outdated(const machine::Video& video, int64_t now_us) const {
    return video.revision != revision_ ||
           (has_blinking_text_ && phase_visible(now_us, kBlinkHalfUs) != blink_) ||
           (has_cursor_ && phase_visible(now_us, kCursorHalfUs) != cursor_);
  }
  // When a blink next changes the picture; kNever when nothing on it blinks.
  int64_t next_blink_us(int64_t now_us) const {
    int64_t due = kNever;
    if (has_blinking_text_) due = std::min(due, next_phase_change(now_us, kBlinkHalfUs));
    if (has_cursor_) due = std::min(due, next_phase_change(now_us, kCursorHalfUs));
    return due;
  }

 private:
  uint64_t revision_ = 0;
  bool blink_ = true;
  bool cursor_ = true;
  bool has_blinking_text_ = false;
  bool has_cursor_ = false;
};

// The waits that a host on real time makes the same way whatever presents it: each looks after
// the host's business first (service: keys in, sound fed, a frame out if due) and sleeps in
// idle_until, which wakes early when something falls due.
class RealTimeHost : public machine::Host {
 public:
  explicit RealTimeHost(int64_t pass_period_us) : pacer_(pass_period_us) {}

  int64_t now_us() final { return clock_.now_us(raw_us()); }
  void wait_until(int64_t t_us) final {
    service();
    while (now_us() < t_us) {
      idle_until(t_us);
      service();
    }
  }
  void start_pacing() final { pacer_.start(now_us()); }
  void pace_pass() final {
    service();
    wait_until(pacer_.next_due(now_us()));
  }

 protected:
  // The host's own clock in microseconds, pauses included.
  virtual int64_t raw_us() const = 0;
  virtual void service() = 0;
  // Sleeps until wake_us at the latest (earlier when a frame, a sound block or an event is due).
  virtual void idle_until(int64_t wake_us) = 0;

  PausableClock clock_;

 private:
  PassPacer pacer_;
};

}  // namespace sg::host
