// The speaker as sound: the tone player runs on a count of samples and its speaker is rendered
// as a band-limited square wave.
#include "host/sound/speaker.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

namespace sg::host {
namespace {

using machine::kTimerHz;

// One period of a square wave made of its odd harmonics 1, 3, ..., 2i + 1, for each i; a tone
// uses the richest table whose top harmonic stays below the Nyquist limit. Above harmonic 255 the
// missing overtones of the lowest tones are far too faint to matter. Each table is built the
// first time a tone needs it: a program's tones use a few of the 128, and building all of them
// cost a megabyte of memory, and the page's first picture its time.
class SquareTables {
 public:
  static constexpr int kSize = 2048;
  static constexpr int kMaxHarmonic = 255;
  static constexpr int kTables = (kMaxHarmonic + 1) / 2;

  static SquareTables& get() {
    static SquareTables tables;
    return tables;
  }

  // The table for a tone of increment cycles per sample (frequency / rate), or nullptr when even
  // the fundamental would be above the limit.
  const float* for_increment(double increment) {
    const double harmonics = kNyquistFraction / increment;
    if (harmonics < 1.0) return nullptr;
    const int top = std::min(static_cast<int>(harmonics), kMaxHarmonic);
    const auto index = static_cast<size_t>((top - 1) / 2);
    // Tones change pitch on the audio thread of whichever host plays them, and the tables are
    // shared.
    const std::lock_guard lock(mutex_);
    std::vector<float>& table = tables_[index];
    if (table.empty()) build(static_cast<int>(index), table);
    return table.data();
  }

 private:
  // Overtones are kept below 0.45 of the rate, a little under the Nyquist frequency of 0.5.
  static constexpr double kNyquistFraction = 0.45;

  SquareTables() : sine_(kSize) {
    for (int j = 0; j < kSize; ++j) {
      sine_[static_cast<size_t>(j)] = std::sin(2.0 * std::numbers::pi * j / kSize);
    }
  }

  // Table i: the Fourier series (4 / pi) * sum sin(k x) / k of a square wave swinging between -1
  // and 1, for k = 1, 3, ..., 2i + 1, with a guard point for interpolation. sin(k x) at the
  // table's points is one of kSize values: looked up, not computed.
  void build(int i, std::vector<float>& table) const {
    table.assign(kSize + 1, 0.0F);
    std::vector<double> sum(kSize, 0.0);
    for (int k = 1; k <= 2 * i + 1; k += 2) {
      for (int j = 0; j < kSize; ++j) {
        sum[static_cast<size_t>(j)] +=
            4.0 / std::numbers::pi * sine_[static_cast<size_t>(k * j % kSize)] / k;
      }
    }
    for (int j = 0; j < kSize; ++j)
      table[static_cast<size_t>(j)] = static_cast<float>(sum[static_cast<size_t>(j)]);
    table[kSize] = table[0];
  }

  std::vector<double> sine_;
  std::mutex mutex_;
  std::array<std::vector<float>, kTables> tables_;
};

// Timer cycles after `samples` samples at `rate`.
int64_t cycles_at(int64_t samples, int rate) {
  return samples * kTimerHz / rate;
}

// The first sample whose cycle time is at or after `cycles`.
int64_t first_sample_at(int64_t cycles, int rate) {
  return (cycles * rate + kTimerHz - 1) / kTimerHz;
}

constexpr double kRampSeconds = 0.002;

}  // namespace

SpeakerRenderer::SpeakerRenderer(machine::TonePlayer& player, int sample_rate, float gain,
                                 Tables tables)
    : player_(player),
      rate_(sample_rate),
      gain_(gain),
      ramp_step_(static_cast<float>(1.0 / (kRampSeconds * sample_rate))) {
  if (tables == Tables::Now) build_tables();
}

void SpeakerRenderer::build_tables() {
  SquareTables::get();
}

void SpeakerRenderer::render(float* out, int frames) {
  const int64_t end_sample = samples_ + frames;
  const int64_t end_cycles = cycles_at(end_sample, rate_);
  int64_t sample = samples_;
  while (sample < end_sample) {
    const machine::ToneSpan span = player_.advance_span(end_cycles - cycles_);
    cycles_ += span.cycles;
    // The span covers the samples whose cycle time falls inside it.
    int64_t span_end = std::min(first_sample_at(cycles_, rate_), end_sample);
    uint16_t divisor = span.divisor;
    if (span.cycles == 0) {  // only at a rate above the timer's, where samples share a cycle
      span_end = end_sample;
      divisor = player_.speaker_divisor();
    }
    synthesize(out + (sample - samples_), static_cast<int>(span_end - sample), divisor);
    sample = span_end;
  }
  samples_ = end_sample;
}

void SpeakerRenderer::synthesize(float* out, int frames, uint16_t divisor) {
  if (divisor != 0 && divisor != divisor_) {
    // A tone out of silence starts at the beginning of its period; a change of pitch keeps the
    // phase, so the wave has no jump.
    if (envelope_ == 0.0F) phase_ = 0.0;
    divisor_ = divisor;
    increment_ = static_cast<double>(kTimerHz) / divisor / rate_;
    table_ = SquareTables::get().for_increment(increment_);
  }
  const float target = divisor != 0 ? 1.0F : 0.0F;
  if (target == 0.0F && envelope_ == 0.0F) {
    // Silence, released already: nothing to compute (a tone out of silence starts its phase anew).
    std::fill(out, out + frames, 0.0F);
    return;
  }
  for (int i = 0; i < frames; ++i) {
    if (envelope_ < target) {
      envelope_ = std::min(target, envelope_ + ramp_step_);
    } else if (envelope_ > target) {
      envelope_ = std::max(target, envelope_ - ramp_step_);
    }
    if (envelope_ == 0.0F || table_ == nullptr) {
      out[i] = 0.0F;
      continue;
    }
    const double position = phase_ * SquareTables::kSize;
    const int index = static_cast<int>(position);
    const auto fraction = static_cast<float>(position - index);
    const float value = table_[index] + (table_[index + 1] - table_[index]) * fraction;
    out[i] = gain_ * envelope_ * value;
    phase_ += increment_;
    if (phase_ >= 1.0) phase_ -= std::floor(phase_);
  }
}

}  // namespace sg::host
