// Listening to rendered speaker samples: the tones found in a signal (pitch from zero crossings,
// lengths from the envelope), and the schedule the speaker tests play and expect to hear.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "machine/tone_player.hpp"

namespace sg::host::testing {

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
inline std::vector<Heard> listen(const std::vector<float>& x, int rate, float amplitude) {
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
inline const std::vector<ToneEntry> kSchedule = {{64, 2711}, {32, 0}, {128, 1193},
                                                 {64, 596},  {32, 0}, {48, 150}};
constexpr int kScheduleUnits = 64 + 32 + 128 + 64 + 32 + 48;

inline void enqueue_schedule(TonePlayer& player) {
  player.set_capacity(256);
  for (const ToneEntry& e : kSchedule) player.enqueue(e);
}

inline double samples_per_unit(int rate) {
  return static_cast<double>(kCyclesPerUnit) * rate / static_cast<double>(kTimerHz);
}

// Checks what was heard against the schedule: each tone's start and length within a unit, its
// pitch within 0.2% of what the timer sounds.
inline void expect_schedule_heard(const std::vector<Heard>& heard, int rate) {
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

}  // namespace sg::host::testing
