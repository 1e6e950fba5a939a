// Timing of one battle pass in the thick of a battle, each kind beside a baseline that does the
// same pixel work on a bare 320x200 byte array with no services around it. The pass's cost over
// its baseline is reported as the "ratio" counter; the sight pass's aim is at most 2. The blast
// pass's aim is a time, under 1 us (a fifty-thousandth of the 55 ms between passes), not a ratio:
// its baseline is a 40-pixel ring and sixteen points, some 30 ns, while the pass also rounds every
// missile's place as the game does, draws the ring on the grid of double height for the screen's
// aspect, and on one pass in 25 (the launch roll) rewrites the 30-character all-launched line, more
// pixels than all the rest: a profile gives a fifth of its time to that line, a fifth to the
// pixel service's checks on the sixteen points and a sixth to the rounding.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/battlefield/battlefield.hpp"
#include "game/flow/program.hpp"
#include "game/state.hpp"
#include "machine/machine.hpp"
#include "platform/platform.hpp"
#include "support/test_host.hpp"

namespace {

using sg::game::GameState;
using sg::game::MissileRecord;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kRecords = 16;
// Each pass moves every missile a row down; the table is put back before any reaches the ground.
constexpr int kPassesPerReset = 8;
// The blast is held at this radius before its step, so its ring has radius 5.
constexpr float kBlastRadiusBefore = 4;

// ----------------------------------------------------------------------------------------------
// The baseline: plain loops on a bare byte array.

struct BareScreen {
  std::array<uint8_t, kWidth * kHeight> pixels{};
  uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * kWidth + x)]; }
};

// Exclusive-or of a packed 2-bit-per-pixel image (4-byte header, rows byte-aligned), a byte of
// four pixels at a time.
void bare_xor_image(BareScreen& screen, int left, int top, std::span<const uint8_t> image) {
  const int width = (image[0] | (image[1] << 8)) / 2;
  const int height = image[2] | (image[3] << 8);
  const int row_size = (width + 3) / 4;
  for (int row = 0; row < height; ++row) {
    const uint8_t* bytes = image.data() + 4 + row * row_size;
    uint8_t* pixel = &screen.at(left, top + row);
    int column = 0;
    for (int b = 0; b < row_size; ++b) {
      const uint8_t four = bytes[b];
      for (int shift = 6; shift >= 0 && column < width; shift -= 2, ++column) {
        pixel[column] = static_cast<uint8_t>(pixel[column] ^ ((four >> shift) & 3));
      }
    }
  }
}

// A circle outline by the midpoint method.
void bare_ring(BareScreen& screen, int cx, int cy, int radius, uint8_t colour) {
  int x = radius;
  int y = 0;
  int error = 1 - radius;
  while (x >= y) {
    screen.at(cx + x, cy + y) = colour;
    screen.at(cx - x, cy + y) = colour;
    screen.at(cx + x, cy - y) = colour;
    screen.at(cx - x, cy - y) = colour;
    screen.at(cx + y, cy + x) = colour;
    screen.at(cx - y, cy + x) = colour;
    screen.at(cx + y, cy - x) = colour;
    screen.at(cx - y, cy - x) = colour;
    ++y;
    if (error < 0) {
      error += 2 * y + 1;
    } else {
      --x;
      error += 2 * (y - x) + 1;
    }
  }
}

// Sixteen trail points, one per record, each a row further down on every call.
struct BareTrails {
  std::array<float, kRecords> x{};
  std::array<float, kRecords> y{};
  std::array<float, kRecords> step{};
  int passes = 0;

  BareTrails() { reset(); }
  void reset() {
    for (int r = 0; r < kRecords; ++r) {
      const auto i = static_cast<std::size_t>(r);
      step[i] = r % 2 == 0 ? 0.3F : -0.3F;
      const int row = 1 + (149 * r) / (kRecords - 1);
      y[i] = static_cast<float>(row);
      x[i] = static_cast<float>(20 + 17 * r) + step[i] * y[i];
    }
    passes = 0;
  }
  void move(BareScreen& screen) {
    if (++passes > kPassesPerReset) reset();
    for (std::size_t i = 0; i < kRecords; ++i) {
      x[i] += step[i];
      y[i] += 1;
      // The cheapest rounding, right for the positive places here: a baseline costs no more.
      // NOLINTNEXTLINE(bugprone-incorrect-roundings)
      screen.at(static_cast<int>(x[i] + 0.5F), static_cast<int>(y[i] + 0.5F)) = 3;
    }
  }
};

// The sight image the battle uses, drawn the same way into a packed buffer.
std::array<uint8_t, sg::game::kSightSpriteBytes> bare_sight_image() {
  BareScreen scratch;
  bare_ring(scratch, 10, 10, 5, 3);
  for (int i = 0; i <= 5; ++i) {
    scratch.at(i, 10) = 3;
    scratch.at(15 + i, 10) = 3;
    scratch.at(10, i) = 3;
    scratch.at(10, 15 + i) = 3;
  }
  std::array<uint8_t, sg::game::kSightSpriteBytes> image{};
  image[0] = 42;  // width in bits
  image[2] = 21;
  for (int row = 0; row < 21; ++row) {
    for (int column = 0; column < 21; ++column) {
      const auto at = static_cast<std::size_t>(4 + row * 6 + column / 4);
      image[at] =
          static_cast<uint8_t>(image[at] | (scratch.at(column, row) << (6 - 2 * (column % 4))));
    }
  }
  return image;
}

struct Baseline {
  BareScreen screen;
  BareTrails trails;
  std::array<uint8_t, sg::game::kSightSpriteBytes> sight = bare_sight_image();

  // What a sight pass draws: the sight erased and placed again, and sixteen trail points.
  void sight_pass() {
    bare_xor_image(screen, 120, 100, sight);
    bare_xor_image(screen, 120, 100, sight);
    trails.move(screen);
    benchmark::DoNotOptimize(screen.pixels.data());
    benchmark::ClobberMemory();
  }
  // What a blast pass draws: one ring and sixteen trail points.
  void blast_pass() {
    bare_ring(screen, 120, 80, 5, 2);
    trails.move(screen);
    benchmark::DoNotOptimize(screen.pixels.data());
    benchmark::ClobberMemory();
  }
};

// Nanoseconds a call takes: the fastest of several timed batches, which sheds interruptions.
template <typename Fn>
double nanoseconds_per_call(Fn&& fn) {
  using Clock = std::chrono::steady_clock;
  constexpr int kBatches = 15;
  constexpr int kCallsPerBatch = 20'000;
  double best = 1e30;
  for (int batch = 0; batch < kBatches; ++batch) {
    const auto start = Clock::now();
    for (int i = 0; i < kCallsPerBatch; ++i) fn();
    const std::chrono::duration<double, std::nano> spent = Clock::now() - start;
    best = std::min(best, spent.count() / kCallsPerBatch);
  }
  return best;
}

// ----------------------------------------------------------------------------------------------
// The real pass.

struct Battle {
  sg::machine::Machine machine;
  sg::testing::TestHost host{machine};
  sg::platform::Platform p{machine, host};
  GameState s;
  std::array<MissileRecord, kRecords> table{};
  int passes = 0;

  Battle() {
    s.handicap = 0;
    s.warhead_size = 4;
    sg::game::setup_battle(p, s);
    // All sixteen records in flight, spread over the screen; the split is behind them.
    for (int r = 0; r < kRecords; ++r) {
      MissileRecord& m = s.missile_table[static_cast<std::size_t>(r)];
      m.state = sg::game::kInFlight;
      m.target = static_cast<float>(r % 6);
      m.origin_x = static_cast<float>(20 + 17 * r);
      m.origin_y = 0;
      m.step_x = r % 2 == 0 ? 0.3F : -0.3F;
      const int row = 1 + (149 * r) / (kRecords - 1);
      m.y = static_cast<float>(row);
      m.x = m.origin_x + m.step_x * m.y;
    }
    s.mirv_state = sg::game::kMirvDone;
    // The sight stays where it is drawn: each pass erases and places it again in one spot.
    s.sight_x = s.sight_drawn_x;
    s.sight_y = s.sight_drawn_y;
    s.target_x = 120;
    s.target_y = 80;
    table = s.missile_table;
  }

  // Puts the missiles back up before any reaches the ground (a strike is not what is timed).
  void keep_in_the_air() {
    if (++passes > kPassesPerReset) {
      s.missile_table = table;
      passes = 0;
    }
  }

  sg::game::Phase sight_pass() {
    keep_in_the_air();
    return sg::game::battle_pass(p, s);
  }

  sg::game::Phase blast_pass() {
    keep_in_the_air();
    s.abm_in_flight = 1;
    s.blast_radius = kBlastRadiusBefore;
    return sg::game::battle_pass(p, s);
  }
};

// Times the pass in the benchmark's own loop, then its baseline in the same run.
template <typename Pass, typename BaselinePass>
void run_pass(benchmark::State& state, Pass pass, BaselinePass baseline_pass) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (auto _ : state) {
    if (pass() != sg::game::Phase::Battle) {
      state.SkipWithError("the battle ended inside the timed pass");
      break;
    }
  }
  const std::chrono::duration<double, std::nano> spent = Clock::now() - start;
  const double pass_ns =
      spent.count() / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  const double baseline_ns = nanoseconds_per_call(baseline_pass);
  state.counters["pass_ns"] = pass_ns;
  state.counters["baseline_ns"] = baseline_ns;
  state.counters["ratio"] = pass_ns / baseline_ns;
}

void BM_SightPass(benchmark::State& state) {
  Battle battle;
  Baseline baseline;
  run_pass(
      state, [&] { return battle.sight_pass(); }, [&] { baseline.sight_pass(); });
}
BENCHMARK(BM_SightPass);

void BM_BlastPass(benchmark::State& state) {
  Battle battle;
  Baseline baseline;
  run_pass(
      state, [&] { return battle.blast_pass(); }, [&] { baseline.blast_pass(); });
}
BENCHMARK(BM_BlastPass);

void BM_SightPassBaseline(benchmark::State& state) {
  Baseline baseline;
  for (auto _ : state) baseline.sight_pass();
}
BENCHMARK(BM_SightPassBaseline);

void BM_BlastPassBaseline(benchmark::State& state) {
  Baseline baseline;
  for (auto _ : state) baseline.blast_pass();
}
BENCHMARK(BM_BlastPassBaseline);

void BM_SetupBattle(benchmark::State& state) {
  sg::machine::Machine machine;
  sg::testing::TestHost host{machine};
  sg::platform::Platform p{machine, host};
  GameState s;
  s.handicap = 0;
  s.warhead_size = 4;
  for (auto _ : state) {
    sg::game::setup_battle(p, s);
    benchmark::DoNotOptimize(machine.video.pixels.data());
  }
}
BENCHMARK(BM_SetupBattle);

}  // namespace
