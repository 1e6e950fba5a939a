// Timing of the window's picture work: the sharp enlargement of a whole frame, of the rows a
// cursor's blink changes, and the look at a frame that turns out unchanged.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host/picture/scaling.hpp"
#include "machine/render.hpp"
#include "machine/video.hpp"

namespace {

using sg::host::RowSpan;

std::vector<uint32_t> noise(int width, int height) {
  std::minstd_rand random(1);
  std::vector<uint32_t> frame(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (uint32_t& pixel : frame) pixel = random() & 0xFFFFFF;
  return frame;
}

// Arguments: frame width and height, output width and height.
void BM_ScaleWholeFrame(benchmark::State& state) {
  const auto frame_w = static_cast<int>(state.range(0));
  const auto frame_h = static_cast<int>(state.range(1));
  const auto out_w = static_cast<int>(state.range(2));
  const auto out_h = static_cast<int>(state.range(3));
  const std::vector<uint32_t> frame = noise(frame_w, frame_h);
  std::vector<uint32_t> out(static_cast<size_t>(out_w) * static_cast<size_t>(out_h));
  sg::host::SharpScaler scaler;
  sg::host::prepare_scaler(scaler, frame_w, frame_h, out_w, out_h);
  for (auto _ : state) {
    sg::host::scale_sharp(scaler, frame.data(), {0, out_h}, out.data(), out_w);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ScaleWholeFrame)
    ->Args({320, 200, 960, 720})     // the default window
    ->Args({640, 200, 960, 720})     // 80 columns in it
    ->Args({320, 200, 1001, 751})    // an odd size
    ->Args({320, 200, 1440, 1080});  // full screen on a 1080-row desktop

// The cursor's blink at the prompt: one text row of 80 columns scaled again.
void BM_ScaleCursorRow(benchmark::State& state) {
  const std::vector<uint32_t> frame = noise(640, 200);
  std::vector<uint32_t> out(960 * 720);
  sg::host::SharpScaler scaler;
  sg::host::prepare_scaler(scaler, 640, 200, 960, 720);
  for (auto _ : state) {
    const RowSpan rows = sg::host::output_rows_showing(scaler, {160, 168});
    sg::host::scale_sharp(scaler, frame.data(), rows,
                          out.data() + static_cast<size_t>(rows.first) * 960, 960);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ScaleCursorRow);

// A battle pass that marks the screen changed but leaves every pixel as it was: the frame is
// rendered and compared with the one shown, and nothing more.
void BM_LookAtAnUnchangedFrame(benchmark::State& state) {
  sg::machine::Video video;
  sg::machine::switch_mode(video, sg::machine::AdapterMode::Graphics320);
  std::minstd_rand random(2);
  for (uint8_t& pixel : video.pixels) pixel = static_cast<uint8_t>(random() & 3);
  sg::machine::Frame shown;
  sg::machine::render_frame(video, true, true, shown);
  sg::machine::Frame frame;
  for (auto _ : state) {
    sg::machine::render_frame(video, true, true, frame);
    const RowSpan changed =
        sg::host::differing_rows(frame.xrgb.data(), shown.xrgb.data(), frame.width, frame.height);
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(BM_LookAtAnUnchangedFrame);

}  // namespace
