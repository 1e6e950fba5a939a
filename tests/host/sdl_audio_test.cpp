// The speaker on the audio device: tones rendered on the sample clock, checked by listening to the
// samples (pitch from zero crossings, lengths from the envelope), and through SDL's disk driver.
#include "host/sdl/sdl_audio.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "host/speaker.hpp"

namespace sg::host {
namespace {

using machine::kCyclesPerUnit;
using machine::kTimerHz;
using machine::ToneEntry;
using machine::TonePlayer;

constexpr float kGain = 0.3F;

// A stretch of one pitch found in the samples.
struct Heard {
  double start = 0;  // samples
  double end = 0;
  double hz = 0;
};

// Finds the tones in a mono signal: sounding stretches from the envelope (the largest magnitude
// within 8 samples above half the amplitude), split where the spacing of rising zero crossings
// changes by more than a tenth; stretches of under three periods are the seams between pitches.
std::vector<Heard> listen(const std::vector<float>& x, int rate, float amplitude) {
  const auto n = static_cast<int64_t>(x.size());
  std::vector<bool> active(x.size());
  for (int64_t i = 0; i < n; ++i) {
    float m = 0;
    for (int64_t j = std::max<int64_t>(0, i - 8); j <= std::min(n - 1, i + 8); ++j) {
      m = std::max(m, std::abs(x[static_cast<size_t>(j)]));
    }
    active[static_cast<size_t>(i)] = m > 0.5F * amplitude;
  }
  std::vector<Heard> heard;
  int64_t i = 0;
  while (i < n) {
    if (!active[static_cast<size_t>(i)]) {
      ++i;
      continue;
    }
    const int64_t a = i;
    while (i < n && active[static_cast<size_t>(i)]) ++i;
    const int64_t b = i;
    std::vector<double> rising;
    for (int64_t k = a + 1; k < b; ++k) {
      const float p = x[static_cast<size_t>(k - 1)];
      const float q = x[static_cast<size_t>(k)];
      if (p < 0 && q >= 0) rising.push_back(static_cast<double>(k - 1) + p / (p - q));
    }
    // Groups of intervals of one spacing, as [first crossing, last crossing] indexes.
    std::vector<std::pair<size_t, size_t>> groups;
    size_t first = 0;
    for (size_t k = 1; k + 1 <= rising.size(); ++k) {
      const bool last = k + 1 == rising.size();
      const bool changed =
          !last &&
          std::abs((rising[k + 1] - rising[k]) / (rising[first + 1] - rising[first]) - 1) > 0.1;
      if (changed || last) {
        if (k - first >= 3) groups.push_back({first, k});
        first = k;
      }
    }
    for (size_t g = 0; g < groups.size(); ++g) {
      Heard h;
      h.start = g == 0 ? static_cast<double>(a) : rising[groups[g].first];
      h.end = g + 1 == groups.size() ? static_cast<double>(b) : rising[groups[g + 1].first];
      h.hz = static_cast<double>(groups[g].second - groups[g].first) * rate /
             (rising[groups[g].second] - rising[groups[g].first]);
      heard.push_back(h);
    }
  }
  return heard;
}

// The schedule every test plays: pitches high and low, a gap, a gapless change, a tone near the
// top of the music's range, and silence after.
const std::vector<ToneEntry> kSchedule = {{64, 2711}, {32, 0}, {128, 1193},
                                          {64, 596},  {32, 0}, {48, 150}};
constexpr int kScheduleUnits = 64 + 32 + 128 + 64 + 32 + 48;

void enqueue_schedule(TonePlayer& player) {
  player.set_capacity(256);
  for (const ToneEntry& e : kSchedule) player.enqueue(e);
}

double samples_per_unit(int rate) {
  return static_cast<double>(kCyclesPerUnit) * rate / static_cast<double>(kTimerHz);
}

// Checks what was heard against the schedule: each tone's start and length within a unit, its
// pitch within 0.2% of what the timer sounds.
void expect_schedule_heard(const std::vector<Heard>& heard, int rate) {
  const double unit = samples_per_unit(rate);
  std::vector<Heard> expected;
  int units = 0;
  for (const ToneEntry& e : kSchedule) {
    if (e.divisor != 0) {
      expected.push_back({units * unit, (units + e.length_units) * unit, sounded_hz(e)});
    }
    units += e.length_units;
  }
  ASSERT_EQ(heard.size(), expected.size()) << "one stretch per tone";
  for (size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(::testing::Message() << "tone " << k << " of " << expected[k].hz << " Hz");
    EXPECT_NEAR(heard[k].hz, expected[k].hz, expected[k].hz * 0.002);
    EXPECT_NEAR(heard[k].start, expected[k].start, unit);
    EXPECT_NEAR(heard[k].end - heard[k].start, expected[k].end - expected[k].start, unit);
  }
}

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

TEST(SpeakerRenderer, SilentGainStillRunsTheClock) {
  TonePlayer player;
  enqueue_schedule(player);
  SpeakerRenderer renderer(player, 48000, 0.0F);
  std::vector<float> out(48000, 1.0F);
  renderer.render(out.data(), static_cast<int>(out.size()));
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0F; }));
  EXPECT_FALSE(player.sounding()) << "the whole schedule has played out in one second";
}

// The real device path through SDL's disk driver, which writes what the device would play to a
// file at its own pace.
TEST(SdlAudio, DiskDeviceHearsTheSchedule) {
  const std::filesystem::path file = std::filesystem::path(SG_OUTPUT_DIR) / "sdl_audio_test.raw";
  std::filesystem::remove(file);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);  // about ten times faster than real time

  TonePlayer player;
  enqueue_schedule(player);  // before the device opens, so the first tone starts at its first call
  std::string error;
  std::unique_ptr<SdlAudio> audio = SdlAudio::open(player, {false, 100}, error);
  ASSERT_NE(audio, nullptr) << error;
  EXPECT_TRUE(audio->running());
  const int rate = audio->sample_rate();
  EXPECT_GT(rate, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (player.sounding() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(player.sounding()) << "the device clock ran the whole schedule";
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  audio.reset();

  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  // While the device is still paused after opening, SDL writes silence without asking the player;
  // how much depends on the machine's load, so the schedule is heard from its first sound on.
  const auto first_sound =
      std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0F; });
  samples.erase(samples.begin(), first_sound);
  ASSERT_GT(samples.size(), static_cast<size_t>(kScheduleUnits * samples_per_unit(rate)));
  expect_schedule_heard(listen(samples, rate, kGain), rate);
}

}  // namespace
}  // namespace sg::host
