// The speaker's tone player: entries run back to back on the player's own clock of timer cycles.
#include "machine/tone_player.hpp"

#include <algorithm>

namespace sg::machine {

uint16_t divisor_for(int frequency_hz) {
  if (frequency_hz <= 0) return 0;
  const int64_t divisor = kTimerHz / frequency_hz;
  return static_cast<uint16_t>(std::clamp<int64_t>(divisor, 1, 65535));
}

double sounded_hz(const ToneEntry& entry) {
  if (entry.divisor == 0) return 0.0;
  return static_cast<double>(kTimerHz) / entry.divisor;
}

size_t TonePlayer::queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

size_t TonePlayer::capacity() const {
  std::lock_guard lock(mutex_);
  return capacity_;
}

void TonePlayer::set_capacity(size_t entries) {
  std::lock_guard lock(mutex_);
  capacity_ = std::max<size_t>(entries, 1);
}

bool TonePlayer::sounding() const {
  std::lock_guard lock(mutex_);
  return sounding_;
}

bool TonePlayer::full() const {
  std::lock_guard lock(mutex_);
  return queue_.size() >= capacity_;
}

void TonePlayer::enqueue(ToneEntry entry) {
  if (entry.length_units == 0) return;  // an entry of no length would never end on its own
  std::lock_guard lock(mutex_);
  queue_.push_back(entry);
  if (!sounding_) start_next_locked();
}

void TonePlayer::stop_all() {
  std::lock_guard lock(mutex_);
  queue_.clear();
  sounding_ = false;
  current_ = {};
  cycles_left_ = 0;
  capacity_ = 1;
}

// Called with the lock held: the head of the queue starts now, or the player stops.
void TonePlayer::start_next_locked() {
  if (queue_.empty()) {
    sounding_ = false;
    current_ = {};
    cycles_left_ = 0;
    capacity_ = 1;
    return;
  }
  current_ = queue_.front();
  queue_.pop_front();
  sounding_ = true;
  cycles_left_ = int64_t{current_.length_units} * kCyclesPerUnit;
  started_.push_back({now_cycles_, current_});
  // A host that never reads the log must not grow it without end; trimming by halves keeps the
  // cost of the erase spread thin.
  if (started_.size() >= 2 * kMaxStartedKept) {
    started_.erase(started_.begin(), started_.end() - static_cast<std::ptrdiff_t>(kMaxStartedKept));
  }
}

void TonePlayer::advance(int64_t cycles) {
  std::lock_guard lock(mutex_);
  while (cycles > 0) {
    if (!sounding_) {
      now_cycles_ += cycles;
      return;
    }
    if (cycles < cycles_left_) {
      cycles_left_ -= cycles;
      now_cycles_ += cycles;
      return;
    }
    cycles -= cycles_left_;
    now_cycles_ += cycles_left_;
    cycles_left_ = 0;
    start_next_locked();
  }
}

ToneSpan TonePlayer::advance_span(int64_t max_cycles) {
  std::lock_guard lock(mutex_);
  ToneSpan span;
  if (max_cycles <= 0) return span;
  span.divisor = sounding_ ? current_.divisor : uint16_t{0};
  if (!sounding_ || max_cycles < cycles_left_) {
    span.cycles = max_cycles;
    now_cycles_ += max_cycles;
    if (sounding_) cycles_left_ -= max_cycles;
    return span;
  }
  span.cycles = cycles_left_;
  now_cycles_ += cycles_left_;
  cycles_left_ = 0;
  start_next_locked();
  return span;
}

int64_t TonePlayer::cycles_to_next_event() const {
  std::lock_guard lock(mutex_);
  return sounding_ ? cycles_left_ : -1;
}

uint16_t TonePlayer::speaker_divisor() const {
  std::lock_guard lock(mutex_);
  return sounding_ ? current_.divisor : uint16_t{0};
}

int64_t TonePlayer::now_cycles() const {
  std::lock_guard lock(mutex_);
  return now_cycles_;
}

std::vector<StartedTone> TonePlayer::take_started() {
  std::lock_guard lock(mutex_);
  std::vector<StartedTone> taken;
  taken.swap(started_);
  return taken;
}

}  // namespace sg::machine
