// The speaker's tone player: a queue of tone entries worked through on the player's own clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace sg::machine {

// The programmable timer's input clock; the speaker sounds kTimerHz / divisor hertz.
constexpr int64_t kTimerHz = 1193180;
// One unit is 1/32 of a clock tick of kTimerHz / 65536 Hz, that is 2048 timer cycles (~1.716 ms).
constexpr int64_t kCyclesPerUnit = 65536 / 32;

struct ToneEntry {
  uint16_t length_units = 0;  // 1..65535
  uint16_t divisor = 0;       // timer divisor; 0 means silence
  bool operator==(const ToneEntry&) const = default;
};

// The timer divisor for frequency_hz (>= 19 Hz): kTimerHz / frequency_hz truncated, so the
// speaker sounds at or just above the request.
uint16_t divisor_for(int frequency_hz);
// The frequency the speaker really sounds for an entry; 0 for silence.
double sounded_hz(const ToneEntry& entry);

// A stretch of the player's clock during which the speaker held one divisor.
struct ToneSpan {
  int64_t cycles = 0;
  uint16_t divisor = 0;  // 0: silent
};

struct StartedTone {
  int64_t at_cycles = 0;  // the player's clock when the entry started
  ToneEntry entry;
};

// Shared by the game thread (which appends and waits) and the host's audio thread (which advances
// the clock and reads the speaker); every member takes the lock, so each call is one step for both.
class TonePlayer {
 public:
  // Waiting entries behind the sounding one, and how many may wait (1 or 256).
  size_t queued() const;
  size_t capacity() const;
  void set_capacity(size_t entries);
  bool sounding() const;  // an entry is being played
  bool full() const;      // queued() == capacity()

  // Appends an entry (the caller has waited for room); starts it at once when nothing sounds.
  void enqueue(ToneEntry entry);
  // Empties the queue, cuts off the sounding entry, silences the speaker.
  void stop_all();

  // Runs the player's clock forward by cycles of the timer, starting the next entries with no gap
  // as each one ends; when the queue runs empty the speaker falls silent and capacity returns to 1.
  void advance(int64_t cycles);
  // One step for an audio renderer: runs the clock forward by at most max_cycles, stopping early
  // where the sounding entry ends, and says what the speaker played meanwhile (read and advanced
  // under one lock, so a tone started by the game thread cannot fall between the two).
  ToneSpan advance_span(int64_t max_cycles);
  // Timer cycles until the sounding entry ends; -1 when nothing sounds.
  int64_t cycles_to_next_event() const;
  // The speaker's divisor now; 0 when silent.
  uint16_t speaker_divisor() const;
  int64_t now_cycles() const;

  // Entries started since the last call, oldest first (for the headless host's sound log and the
  // page's tone log; the window only empties it). Only the newest kMaxStartedKept are kept for a
  // host that asks seldom.
  static constexpr size_t kMaxStartedKept = 65536;
  std::vector<StartedTone> take_started();

 private:
  void start_next_locked();

  mutable std::mutex mutex_;
  std::deque<ToneEntry> queue_;
  size_t capacity_ = 1;
  bool sounding_ = false;
  ToneEntry current_{};
  int64_t cycles_left_ = 0;
  int64_t now_cycles_ = 0;
  std::vector<StartedTone> started_;
};

}  // namespace sg::machine
