// A real-time host on a clock the test drives: time moves only when the host sleeps, straight to
// the moment it would wake, so that what the shared real-time code decides (when to wake, when to
// show a frame, what to record) is seen exactly, however fast the machine is.
#pragma once

#include <csignal>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "host/real_time/real_time.hpp"
#include "machine/render.hpp"

namespace sg::host::testing {

class SteppedHost : public RealTimeHost {
 public:
  SteppedHost(machine::Machine& machine, Recorder* recorder,
              std::optional<std::vector<ReplayEvent>> replay = std::nullopt,
              int64_t pass_period_us = machine::kDefaultPassPeriodUs)
      : RealTimeHost(machine, pass_period_us, recorder, std::move(replay)) {}

  // Keys typed one at a time, each as a prompt starts to wait for one.
  void type_at_prompts(std::vector<machine::Key> keys) {
    keys_to_type_.assign(keys.begin(), keys.end());
  }
  // The run is ended from outside (as by SIGTERM) at this call of service(), counted from 1.
  void end_at_service(int64_t n) { end_at_service_ = n; }
  int64_t services() const { return services_; }
  // Time spent working, not waiting: the program drawing a pass, say.
  void spend(int64_t us) { now_ += us; }

  // The status of a run that went on past kMostServices calls of service().
  static constexpr int kGaveUp = 99;
  static constexpr int64_t kMostServices = 2'000'000;

  // What the host decided, for the tests to look at.
  std::vector<int64_t> wakes_asked;  // each idle_until's wake time, as asked
  std::vector<int64_t> presented;    // the time of each frame shown
  int64_t input_wait = 500'000;

  using RealTimeHost::tones_wake_us;

  // The run is ended from outside `services` calls of service() after `shown` first holds.
  void end_after(std::function<bool()> shown, int64_t services) {
    end_when_ = std::move(shown);
    end_after_ = services;
  }
  void key_wait_changed(machine::KeyWait wait) override {
    prompt_waits_ = wait != machine::KeyWait::None;
  }

 protected:
  int64_t raw_us() const override { return now_; }
  void service() override {
    if (++services_ == end_at_service_) throw machine::ProgramExit(128 + SIGTERM);
    // A run that never reaches what the test waits for ends rather than run for ever.
    if (services_ > kMostServices) throw machine::ProgramExit(kGaveUp);
    if (end_when_ && end_at_service_ < 0 && end_when_()) end_at_service_ = services_ + end_after_;
    const int64_t cycles = now_us() * machine::kTimerHz / 1'000'000;
    if (cycles > cycles_) machine_.tones.advance(cycles - cycles_);
    cycles_ = std::max(cycles_, cycles);
    deliver_keys();
    present_if_due();
  }
  void idle_until(int64_t wake_us) override {
    wakes_asked.push_back(wake_us);
    // A key is typed while a prompt sleeps for one: after any flush of keys typed ahead.
    if (prompt_waits_ && !keys_to_type_.empty() && keys_.typed().empty()) {
      keys_.type(keys_to_type_.front());
      keys_to_type_.pop_front();
    }
    const int64_t now = now_us();
    wake_us = std::min(wake_us, next_present_due(now));
    if (wake_us > now) now_ += wake_us - now;
  }
  machine::TimeOfDay live_time_of_day() override {
    return machine::from_hundredths(machine::to_hundredths({9, 30, 0, 0}) + now_us() / 10'000);
  }
  int64_t input_wait_us() const override { return input_wait; }
  void pause_changed(bool /*paused*/) override {}
  void present(int64_t now) override {
    rendered_.render(machine_.video, now, frame_);
    force_present_ = false;
    last_present_us_ = now;
    presented.push_back(now);
  }

 private:
  int64_t now_ = 0;
  int64_t cycles_ = 0;
  int64_t services_ = 0;
  int64_t end_at_service_ = -1;
  std::deque<machine::Key> keys_to_type_;
  bool prompt_waits_ = false;
  std::function<bool()> end_when_;
  int64_t end_after_ = 0;
  machine::Frame frame_;
};

}  // namespace sg::host::testing
