// A small host for unit tests: a virtual clock that jumps ahead whenever the program waits, keys
// handed in by the test, and the tone player run on the same clock.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

#include "machine/host.hpp"
#include "machine/machine.hpp"

namespace sg::testing {

class TestHost : public machine::Host {
 public:
  explicit TestHost(machine::Machine& m) : machine_(m) {}

  // Keys that "arrive" at the next poll, all of them at once, in order.
  void type_key(machine::Key key) { pending_.push_back(key); }
  void type_text(const std::string& text) {
    for (unsigned char c : text) type_key({c, 0});
  }
  // Keys go straight into the buffer at the next poll.
  void poll_keys() override {
    ++polls;
    while (!pending_.empty()) {
      machine_.keys.push(pending_.front());
      pending_.pop_front();
    }
  }
  void wait_for_input() override {
    ++input_waits;
    if (pending_.empty()) {
      if (++idle_waits > max_idle_waits)
        throw std::runtime_error("test host: waiting for a key that never comes");
      advance_to(now_us_ + 10'000);
    }
  }
  int64_t now_us() override { return now_us_; }
  void wait_until(int64_t t_us) override {
    if (t_us > now_us_) advance_to(t_us);
  }
  void start_pacing() override {}
  void pace_pass() override {
    ++passes;
    advance_to(now_us_ + pass_period_us);
  }
  void wait_for_tones(const std::function<bool(const machine::TonePlayer&)>& done) override {
    while (!done(machine_.tones)) {
      const int64_t cycles = machine_.tones.cycles_to_next_event();
      if (cycles < 0) throw std::runtime_error("test host: waiting for tones while none sound");
      advance_cycles(cycles);
    }
  }
  machine::TimeOfDay time_of_day() override {
    return machine::from_hundredths(machine::to_hundredths(start_time) + now_us_ / 10'000);
  }
  void program_ended() override { ended = true; }
  void game_ended(const machine::GameEnd& game) override { games_ended.push_back(game); }

  // Advances the virtual clock and the tone player together.
  void advance_to(int64_t t_us) {
    const int64_t target_cycles = t_us * machine::kTimerHz / 1'000'000;
    const int64_t cycles = target_cycles - cycles_;
    if (cycles > 0) machine_.tones.advance(cycles);
    if (cycles > 0) cycles_ = target_cycles;
    now_us_ = t_us;
  }
  void advance_cycles(int64_t cycles) {
    machine_.tones.advance(cycles);
    cycles_ += cycles;
    now_us_ = cycles_ * 1'000'000 / machine::kTimerHz;
  }

  machine::TimeOfDay start_time{12, 0, 0, 0};
  int64_t pass_period_us = 40'000;
  int passes = 0;
  std::vector<machine::GameEnd> games_ended;
  int polls = 0;
  int input_waits = 0;
  int idle_waits = 0;
  int max_idle_waits = 100'000;
  bool ended = false;

 private:
  machine::Machine& machine_;
  std::deque<machine::Key> pending_;
  int64_t now_us_ = 0;
  int64_t cycles_ = 0;
};

}  // namespace sg::testing
