// Timing of a long headless script: 100 lost battles at handicap 0, each awaited by `until` on
// the battle screen and on the defeat screen, then "Y" for the next. It measures what a script
// costs beyond the game itself: the host's looking for texts on the screen at every wait.
#include <benchmark/benchmark.h>

#include <string>

#include "game/flow/program.hpp"
#include "game/state.hpp"
#include "host/headless/headless_host.hpp"
#include "host/recording/script.hpp"
#include "machine/machine.hpp"
#include "platform/platform.hpp"

namespace {

constexpr int kBattles = 100;

std::string battles_script() {
  std::string script =
      "until 5=JUNIOR\n"
      "type 0\n"
      "key enter\n"
      "until WHAT SIZE\n"
      "key 9\n"
      "until PRESS ANY KEY\n"
      "key space\n";
  for (int battle = 1; battle <= kBattles; ++battle) {
    script += "until NUV\nuntil DEMOTED 600000\n";
    script += battle < kBattles ? "key y\n" : "key n\n";
  }
  return script + "end\n";
}

// Plays the script once; false when the run did not end on its own after the last battle.
bool play_battles(const sg::host::Script& script) {
  sg::machine::Machine machine;
  sg::host::HeadlessHost host(machine, script, {});
  sg::platform::Platform p(machine, host);
  sg::game::GameState s;
  try {
    sg::game::program_start(p, s);
    host.finish();
  } catch (const sg::machine::ProgramExit&) {
    return false;  // a text that did not show, or the script ran out before the game ended
  }
  return true;
}

void BM_HundredBattleScript(benchmark::State& state) {
  std::string error;
  const auto script = sg::host::parse_script(battles_script(), error);
  if (!script) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    if (!play_battles(*script)) {
      state.SkipWithError("the script did not play its 100 battles to the end");
      return;
    }
  }
  state.counters["battles"] = kBattles;
}
BENCHMARK(BM_HundredBattleScript)->Unit(benchmark::kMillisecond);

}  // namespace
