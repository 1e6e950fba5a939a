// Timing of a whole run on a virtual clock, from the intro to the defeat screen's "N": handicap 0
// by a bare Enter, a warhead digit, a key at the controls screen and no key in the battle, so the
// enemy takes every city. The aim is under 50 ms.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <exception>
#include <utility>
#include <vector>

#include "game/flow/program.hpp"
#include "game/state.hpp"
#include "machine/machine.hpp"
#include "platform/platform.hpp"
#include "support/test_host.hpp"

namespace {

using sg::machine::Key;

// Answers each prompt once it waits for a key, in order; a wait after the last answer is a run
// gone astray, which the test host ends by throwing once it has waited long enough.
class PlayerHost : public sg::testing::TestHost {
 public:
  PlayerHost(sg::machine::Machine& m, std::vector<Key> answers)
      : TestHost(m), answers_(std::move(answers)) {
    max_idle_waits = 1000;
  }

  void wait_for_input() override {
    if (next_ < answers_.size()) {
      type_key(answers_[next_++]);
      return;
    }
    TestHost::wait_for_input();
  }

  bool all_answered() const { return next_ == answers_.size(); }

 private:
  std::vector<Key> answers_;
  std::size_t next_ = 0;
};

const std::vector<Key> kAnswers = {
    {13, 28},   // Enter at the handicap prompt: handicap 0
    {'4', 5},   // warhead size 4
    {' ', 57},  // any key at the controls screen
    {'N', 49},  // no more battles
};

struct RunResult {
  bool ended = false;
  bool all_answered = false;
  int passes = 0;
  int64_t virtual_us = 0;
  int cities_standing = 0;
};

RunResult play_to_defeat() {
  sg::machine::Machine machine;
  PlayerHost host(machine, kAnswers);
  sg::platform::Platform p(machine, host);
  sg::game::GameState s;
  sg::game::program_start(p, s);
  int standing = 0;
  for (const sg::game::City& city : s.city_table) standing += city.alive;
  return {host.ended, host.all_answered(), host.passes, host.now_us(), standing};
}

void BM_WholeGameToDefeat(benchmark::State& state) {
  RunResult last;
  for (auto _ : state) {
    try {
      last = play_to_defeat();
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      return;
    }
    if (!last.ended || !last.all_answered || last.passes == 0 || last.cities_standing != 0) {
      state.SkipWithError("the run did not go from the intro through a lost battle to the end");
      return;
    }
  }
  state.counters["battle_passes"] = last.passes;
  state.counters["virtual_s"] = static_cast<double>(last.virtual_us) / 1e6;
}
BENCHMARK(BM_WholeGameToDefeat)->Unit(benchmark::kMillisecond);

}  // namespace
