// The speaker rendered as sound, as every host plays it: tones on the sample clock, checked by
// listening to the samples (pitch from zero crossings, lengths from the envelope).
#include "host/sound/speaker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <vector>

#include "host/support/speaker_listening.hpp"

namespace sg::host {
namespace {

using namespace sg::host::testing;  // NOLINT(google-build-using-namespace): the test's vocabulary

TEST(SpeakerRenderer, PlaysTheScheduleAtItsPitchesAndLengths) {
  for (int rate : {48000, 44100, 22050}) {
    SCOPED_TRACE(rate);
    TonePlayer player;
    enqueue_schedule(player);
    SpeakerRenderer renderer(player, rate, kGain);
    std::vector<float> out(static_cast<size_t>((kScheduleUnits + 20) * samples_per_unit(rate)));
    renderer.render(out.data(), static_cast<int>(out.size()));
    expect_schedule_heard(listen(out, rate, kGain), rate);
  }
}

// The player runs exactly on the sample count, however the device cuts its buffers, and the cuts
// change nothing in the sound.
TEST(SpeakerRenderer, ClockFollowsTheSampleCountWithoutDrift) {
  constexpr int kRate = 44100;  // not a divisor of the timer's clock: rounding would show
  TonePlayer whole_player;
  enqueue_schedule(whole_player);
  TonePlayer cut_player;
  enqueue_schedule(cut_player);
  SpeakerRenderer whole(whole_player, kRate, kGain);
  SpeakerRenderer cut(cut_player, kRate, kGain);
  const int sizes[] = {1, 37, 479, 512, 2, 1024, 4096, 333};
  const size_t total = 10 * kRate;  // ten seconds, most of it silent
  std::vector<float> a(total);
  std::vector<float> b(total);
  whole.render(a.data(), static_cast<int>(total));
  size_t done = 0;
  for (size_t k = 0; done < total; ++k) {
    const size_t n =
        std::min<size_t>(static_cast<size_t>(sizes[k % std::size(sizes)]), total - done);
    cut.render(b.data() + done, static_cast<int>(n));
    done += n;
    ASSERT_EQ(cut_player.now_cycles(), static_cast<int64_t>(done) * kTimerHz / kRate)
        << "after " << done << " samples";
  }
  EXPECT_EQ(whole_player.now_cycles(), static_cast<int64_t>(total) * kTimerHz / kRate);
  EXPECT_EQ(cut.samples_rendered(), static_cast<int64_t>(total));
  EXPECT_TRUE(a == b) << "the same samples whatever the buffer sizes";
}

// Goertzel: the magnitude of one frequency in a signal, scaled so a sine of amplitude A gives A.
double magnitude_at(const std::vector<float>& x, double hz, int rate) {
  const double w = 2 * std::numbers::pi * hz / rate;
  double s1 = 0;
  double s2 = 0;
  for (float v : x) {
    const double s = v + 2 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
  return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(x.size());
}

TEST(SpeakerRenderer, HighTonesDoNotAlias) {
  constexpr int kRate = 48000;
  TonePlayer player;
  const ToneEntry tone{300, 238};  // about 5013 Hz, half a second
  player.enqueue(tone);
  SpeakerRenderer renderer(player, kRate, kGain);
  std::vector<float> out(static_cast<size_t>(kRate) / 2);
  renderer.render(out.data(), static_cast<int>(out.size()));
  // Skip the ramp in so that only the steady tone is measured.
  const std::vector<float> steady(out.begin() + 1000, out.end() - 1000);
  const double f = sounded_hz(tone);
  const double fundamental = magnitude_at(steady, f, kRate);
  EXPECT_NEAR(fundamental, kGain * 4 / std::numbers::pi, 0.02) << "a square wave's fundamental";
  EXPECT_NEAR(magnitude_at(steady, 3 * f, kRate), fundamental / 3, 0.01) << "and its third";
  // A naive square would fold its 5th, 7th, 9th and 11th harmonics back into the audible band
  // at 1/5 to 1/11 of the fundamental.
  for (int k : {5, 7, 9, 11}) {
    double folded = std::fmod(k * f, kRate);
    if (folded > kRate / 2.0) folded = kRate - folded;
    EXPECT_LT(magnitude_at(steady, folded, kRate), fundamental / 200)
        << "harmonic " << k << " folded to " << folded << " Hz";
  }
}

TEST(SpeakerRenderer, NoClicksAtStartsStopsAndChanges) {
  constexpr int kRate = 48000;
  TonePlayer player;
  enqueue_schedule(player);
  SpeakerRenderer renderer(player, kRate, kGain);
  std::vector<float> out(static_cast<size_t>((kScheduleUnits + 20) * samples_per_unit(kRate)));
  renderer.render(out.data(), static_cast<int>(out.size()));
  const double unit = samples_per_unit(kRate);
  const auto at_units = [&](int units) { return static_cast<size_t>(std::ceil(units * unit)); };
  // The first tone fades in over about 2 ms: nothing loud in its first half millisecond.
  for (size_t i = 0; i < 24; ++i) EXPECT_LT(std::abs(out[i]), 0.3F * kGain) << "sample " << i;
  // After the first tone ends it fades out within about 2 ms and then stays silent.
  const size_t first_end = at_units(64);
  for (size_t i = first_end + 100; i < at_units(96); ++i) ASSERT_EQ(out[i], 0.0F) << "sample " << i;
  // The gapless change from about 1000 Hz to 2000 Hz keeps the phase: no step at the seam larger
  // than the steepest step inside either tone.
  const auto max_step = [&](size_t from, size_t to) {
    float m = 0;
    for (size_t i = from + 1; i < to; ++i) m = std::max(m, std::abs(out[i] - out[i - 1]));
    return m;
  };
  const size_t seam = at_units(224);
  const float inside =
      std::max(max_step(at_units(100), seam - 50), max_step(seam + 50, at_units(288) - 50));
  EXPECT_LE(max_step(seam - 10, seam + 10), inside * 1.05F);
}

// A page's renderer leaves the tables for its first tone: what it plays is the same.
TEST(SpeakerRenderer, TablesLeftForTheFirstToneSoundTheSame) {
  constexpr int kRate = 48000;
  TonePlayer later_player;
  enqueue_schedule(later_player);
  TonePlayer now_player;
  enqueue_schedule(now_player);
  SpeakerRenderer later(later_player, kRate, kGain, SpeakerRenderer::Tables::AtFirstTone);
  SpeakerRenderer now(now_player, kRate, kGain, SpeakerRenderer::Tables::Now);
  std::vector<float> a(static_cast<size_t>((kScheduleUnits + 20) * samples_per_unit(kRate)));
  std::vector<float> b(a.size());
  later.render(a.data(), static_cast<int>(a.size()));
  now.render(b.data(), static_cast<int>(b.size()));
  expect_schedule_heard(listen(a, kRate, kGain), kRate);
  EXPECT_TRUE(a == b);
}

TEST(SpeakerRenderer, SilentGainStillRunsTheClock) {
  TonePlayer player;
  enqueue_schedule(player);
  SpeakerRenderer renderer(player, 48000, 0.0F);
  std::vector<float> out(48000, 1.0F);
  renderer.render(out.data(), static_cast<int>(out.size()));
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0F; }));
  EXPECT_FALSE(player.sounding()) << "the whole schedule has played out in one second";
}

}  // namespace
}  // namespace sg::host
