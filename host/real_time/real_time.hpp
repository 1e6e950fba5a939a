// What the real-time hosts (the window and the page) share: the program's clock, which stands
// still while the player pauses, the pacing of battle passes on it, the adapter's blink rates,
// when a frame is due, the way keys go in, and the waits built on them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "host/keys/key_inlet.hpp"
#include "host/real_time/pause.hpp"
#include "host/recording/record.hpp"
#include "machine/host.hpp"
#include "machine/machine.hpp"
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
// A wait for tones looks again at least this often, however near their end.
constexpr int64_t kToneLookUs = 1'000;
// While a recording plays, its keys come by the count of key reads, not as events: a prompt
// looks again every frame.
constexpr int64_t kReplayInputWaitUs = kFrameUs;

// The sooner of a time and a time that may not come (-1: none, as the repeaters say).
inline int64_t sooner(int64_t t_us, int64_t maybe_us) {
  return maybe_us >= 0 ? std::min(t_us, maybe_us) : t_us;
}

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

// What a host on real time does the same way whatever presents it. Each wait looks after the
// host's business first (service: keys in, sound fed, a frame out if due) and sleeps in
// idle_until, which wakes early when something falls due. Keys go in through one inlet, the pause
// has one owner, and a frame is due when the picture would look otherwise, one frame time after
// the last at the soonest.
class RealTimeHost : public machine::Host {
 public:
  RealTimeHost(machine::Machine& machine, int64_t pass_period_us, Recorder* recorder,
               std::optional<std::vector<ReplayEvent>> replay)
      : machine_(machine), keys_(recorder, std::move(replay)), pacer_(pass_period_us) {}

  int64_t now_us() final { return clock_.now_us(raw_us()); }
  void wait_until(int64_t t_us) final {
    wait_to(t_us);
    keys_.count_wait();
  }
  void start_pacing() final { pacer_.start(now_us()); }
  void pace_pass() final {
    service();
    wait_to(pacer_.next_due(now_us()));
    keys_.count_wait();
  }
  void poll_keys() final {
    service();
    keys_.count_read();
  }
  void wait_for_input() final;
  void wait_for_tones(const std::function<bool(const machine::TonePlayer&)>& done) final;
  machine::TimeOfDay time_of_day() final {
    service();
    return keys_.time_of_day(live_time_of_day());
  }

  bool paused() const { return pause_.paused(); }
  PauseOwner::Cause pause_cause() const { return pause_.cause(); }
  // The player's pause control, and the player looking away and back (a pause taken while
  // away ends on coming back; the player's own lasts until the player ends it).
  void toggle_pause() {
    change_pause([this] { pause_.player_toggled(); });
  }
  void looked_away() {
    change_pause([this] { pause_.looked_away(); });
  }
  void came_back() {
    change_pause([this] { pause_.came_back(); });
  }
  // A recording still plays (live keys reach nothing meanwhile); ending it hands the game to them.
  bool replaying() const { return keys_.replaying(); }
  void end_replay() { keys_.end_replay(); }

 protected:
  // The host's own clock in microseconds, pauses included.
  virtual int64_t raw_us() const = 0;
  virtual void service() = 0;
  // Sleeps until wake_us at the latest (earlier when a frame, a sound block or an event is due).
  virtual void idle_until(int64_t wake_us) = 0;
  // The operating system's time of day, as the host reads it.
  virtual machine::TimeOfDay live_time_of_day() = 0;
  // How long a prompt waiting for a live key sleeps at most.
  virtual int64_t input_wait_us() const = 0;
  // When a wait for tones that end in cycles_left looks again.
  virtual int64_t tones_wake_us(int64_t cycles_left);
  // The pause has begun or ended: the clock has been stopped or started already.
  virtual void pause_changed(bool paused) = 0;
  // Renders and shows the picture as it is at now (and sets last_present_us_).
  virtual void present(int64_t now) = 0;
  // Whether the picture can be seen at all (a minimised window cannot).
  virtual bool visible() const { return true; }
  // When the host's own additions to the picture next change it; kNever for none.
  virtual int64_t own_change_due_us() const { return kNever; }

  // Moves the keys typed (or a recording's) into the key buffer; while paused they reach nothing.
  void deliver_keys() {
    if (pause_.paused()) {
      keys_.drop_typed();
      return;
    }
    keys_.deliver(machine_.keys);
  }
  // Whether the picture shown would look otherwise now.
  bool picture_changed(int64_t now) const {
    return force_present_ || rendered_.outdated(machine_.video, now) || now >= own_change_due_us();
  }
  // When the next frame is due; kNever when nothing will change until an event.
  int64_t next_present_due(int64_t now) const {
    if (!visible()) return kNever;
    if (picture_changed(now)) return std::max(now, last_present_us_ + kFrameUs);
    return std::min(rendered_.next_blink_us(now), own_change_due_us());
  }
  void present_if_due() {
    const int64_t now = now_us();
    if (!visible() || !picture_changed(now) || now < last_present_us_ + kFrameUs) return;
    present(now);
  }

  machine::Machine& machine_;
  PausableClock clock_;
  KeyInlet keys_;
  RenderedPicture rendered_;  // what the host's frame was rendered from
  bool force_present_ = true;
  int64_t last_present_us_ = -kFrameUs;

 private:
  void wait_to(int64_t t_us) {
    service();
    while (now_us() < t_us) {
      idle_until(t_us);
      service();
    }
  }
  template <typename Change>
  void change_pause(Change change) {
    change();
    if (clock_.set_paused(pause_.paused(), raw_us())) pause_changed(pause_.paused());
  }

  PassPacer pacer_;
  PauseOwner pause_;
};

}  // namespace sg::host
