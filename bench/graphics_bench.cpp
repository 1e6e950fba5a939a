// Timing of the drawing services the battle leans on: the skyline fill, a blast circle, the sight.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "machine/machine.hpp"
#include "platform/draw_macro.hpp"
#include "platform/graphics.hpp"
#include "platform/platform.hpp"
#include "platform/screen.hpp"
#include "support/test_host.hpp"

namespace {

using sg::platform::Point;

// Holds a machine with a host and platform built on it, already in the graphics mode the drawing
// calls need. The members' order matters: host takes machine and p takes both, so machine must be
// declared first. The constructor's body runs after all three are built, which lets it use p.
struct GraphicsBench {
  GraphicsBench() { sg::platform::set_screen_mode(p, 1, 0); }
  sg::machine::Machine machine;
  sg::testing::TestHost host{machine};
  sg::platform::Platform p{machine, host};
  // The city shapes, assigned again for every skyline as setup_battle does.
  sg::platform::TextVariable a;
  sg::platform::TextVariable b;
  sg::platform::TextVariable c;
};

// Each shape ends on the row it began on, a 33 pixels wide, b and c 32 each, so shapes and the
// flat runs between them join into one line along row 180. The first macro covers 32 + 32 + 16 +
// 33 = 113 columns and the second 210 more, 323 in all, past the right edge at 319. That leaves no
// gap for a fill from below to escape through.
void draw_skyline_outline(GraphicsBench& bench) {
  sg::platform::Platform& p = bench.p;
  sg::platform::TextVariable& a = bench.a;
  sg::platform::TextVariable& b = bench.b;
  sg::platform::TextVariable& c = bench.c;
  sg::platform::assign_text(p, a, "U2R4U18R7D8R3D3R3U9R3D7R5D4R3D5R5D2");
  sg::platform::assign_text(
      p, b, "U5R1U3R1D3R2U3R1D3R2U3R1D3R2U3R1D3R2D3R1U1R1U10R1U1R3D1R1D6R3U10R4D14R5D3");
  sg::platform::assign_text(p, c, "U20R6D18R1U5R2U8E2F2D5R1D9R2U9R1U9R4D13R3U9R6D5R2D10");
  const std::string ra = sg::platform::text_reference(p, a);
  const std::string rb = sg::platform::text_reference(p, b);
  const std::string rc = sg::platform::text_reference(p, c);
  // Sets the point the first macro draws on from; the second carries on where the first stops.
  sg::platform::set_pixel(p, {0, 180}, 3);
  sg::platform::draw_macro(p, "R32;X" + rb + "R16;X" + ra);
  sg::platform::draw_macro(
      p, "R16;X" + rc + "R5U10R6D10R5;X" + ra + "R16;X" + rb + "R16;X" + ra + "R16;");
}

void BM_SkylineFill(benchmark::State& state) {
  GraphicsBench bench;
  draw_skyline_outline(bench);
  const auto outline = bench.machine.video.pixels;
  for (auto _ : state) {
    // A filled skyline would leave the next fill nothing to do, so the bare outline is put back
    // first, with the clock stopped to keep the copy out of the result.
    state.PauseTiming();
    bench.machine.video.pixels = outline;
    state.ResumeTiming();
    // The seed lies ten rows under the line, and the buildings are open at the bottom, so the fill
    // rises into them.
    sg::platform::fill_area(bench.p, {120, 190}, 3, 3);
  }
}
BENCHMARK(BM_SkylineFill);

void BM_SkylineOutline(benchmark::State& state) {
  GraphicsBench bench;
  for (auto _ : state) draw_skyline_outline(bench);
}
BENCHMARK(BM_SkylineOutline);

void BM_CircleRadius31(benchmark::State& state) {
  GraphicsBench bench;
  for (auto _ : state) sg::platform::draw_circle(bench.p, {160, 100}, 31, 2);
  benchmark::DoNotOptimize(bench.machine.video.pixels.data());
}
BENCHMARK(BM_CircleRadius31);

void BM_SightPlacement(benchmark::State& state) {
  GraphicsBench bench;
  sg::platform::draw_circle(bench.p, {110, 110}, 5, 3);
  sg::platform::draw_line(bench.p, Point{100, 110}, Point{120, 110}, 3);
  sg::platform::draw_line(bench.p, Point{110, 100}, Point{110, 120}, 3);
  // A 21 x 21 capture takes a 4-byte header and 21 rows of 6 bytes, 130 in all, which fits.
  std::array<uint8_t, 134> sprite{};
  sg::platform::capture_sprite(bench.p, {100, 100}, {120, 120}, sprite);
  for (auto _ : state) sg::platform::place_sprite(bench.p, {150, 80}, sprite);
  benchmark::DoNotOptimize(bench.machine.video.pixels.data());
}
BENCHMARK(BM_SightPlacement);

}  // namespace
