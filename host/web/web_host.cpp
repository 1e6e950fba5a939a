// The browser host: presents the adapter on the page's canvas, takes the page's keys, runs on the
// browser's clock and feeds the speaker to Web Audio. Its waits sleep, so the page stays alive.
#include "host/web/web_host.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/sound/sound_clock.hpp"
#include "host/web/page.hpp"

namespace sg::host {
namespace {

// A prompt waiting for a key looks again at least this often. The page wakes the program as soon
// as a key arrives, so this only bounds how long it sleeps with nothing to do.
constexpr int64_t kInputWaitUs = 250'000;
// While paused, the host looks again this often (ending the pause wakes it at once).
constexpr int kPausedLookMs = 500;
// The shortest sleep the browser's timers give.
constexpr int64_t kShortestSleepMs = 1;
// Sound is rendered this far ahead of the audio clock: enough to ride over the browser's timer
// jitter between two wakes, little enough to keep the latency low.
constexpr int64_t kSoundLeadUs = 30'000;
// While tones sound (and a little after, for their release), the host wakes this often to feed
// the sound output.
constexpr int64_t kSoundFeedUs = 8'000;
constexpr int64_t kSoundTailUs = 50'000;
// The most rendered in one piece while catching up.
constexpr int64_t kMaxBlockSamples = 4096;
// The square as loud as the window plays it at its default volume.
constexpr float kSpeakerGain = amplitude_at_volume(kDefaultVolume);
// The tone log kept for the page's test hook holds at most this many of the newest entries.
constexpr size_t kToneLogLimit = 200'000;

machine::TimeOfDay browser_time_of_day() {
  const int hundredths = page::time_of_day_hundredths();
  return {hundredths / 360'000, hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100};
}

}  // namespace

WebHost::WebHost(machine::Machine& machine, WebOptions options)
    : RealTimeHost(machine, options.pass_period_us, options.recorder, std::move(options.replay)),
      options_(std::move(options)) {
  options_.replay.reset();
  // The first picture as soon as the machine is made: the speaker's tables wait for the sound.
  present(now_us());
  start_speaker(page::audio_rate());
}

// ---- Time ------------------------------------------------------------------------------------

int64_t WebHost::raw_us() const {
  return static_cast<int64_t>(page::now_ms() * 1000.0);
}

machine::TimeOfDay WebHost::live_time_of_day() {
  return browser_time_of_day();
}

int64_t WebHost::input_wait_us() const {
  return kInputWaitUs;
}

// ---- The Host's waits ------------------------------------------------------------------------

void WebHost::service() {
  while (paused()) {
    page::sleep_ms(kPausedLookMs);
    keys_.drop_typed();
    if (force_present_) present(now_us());
  }
  pad_events_.clear();
  pad_.tick(now_us(), pad_events_);
  act_on_pad(pad_events_);
  deliver_keys();
  feed_sound();
  present_if_due();
}

void WebHost::idle_until(int64_t wake_us) {
  const int64_t now = now_us();
  wake_us = sooner(std::min(wake_us, next_present_due(now)), pad_.next_repeat_us());
  if (now < sound_awake_until_us_) wake_us = std::min(wake_us, now + kSoundFeedUs);
  const int64_t wait_us = wake_us - now;
  if (wait_us <= 0) return;
  // The browser's timers count whole milliseconds: a shorter wait is rounded up to one.
  page::sleep_ms(static_cast<int>(std::max<int64_t>(kShortestSleepMs, (wait_us + 999) / 1000)));
}

// ---- Pause, keys and the pad -----------------------------------------------------------------

void WebHost::pause_changed(bool paused) {
  if (!paused) sound_clock_->restart();  // the clocks ran on meanwhile
  force_present_ = true;
}

void WebHost::pad_button(PadButton button, bool down) {
  pad_events_.clear();
  pad_.button(button, down, now_us(), pad_events_);
  act_on_pad(pad_events_);
}

void WebHost::pad_axis(PadAxis axis, int value) {
  pad_events_.clear();
  pad_.axis(axis, value, now_us(), pad_events_);
  act_on_pad(pad_events_);
}

void WebHost::act_on_pad(const std::vector<PadEvent>& events) {
  for (const PadEvent& event : events) {
    if (event.kind == PadEvent::Kind::Key) keys_.type(event.key);
    if (event.kind == PadEvent::Kind::Pause) toggle_pause();
    if (event.kind == PadEvent::Kind::DigitChanged) page::pad_digit(event.digit);
  }
}

// ---- Sound -----------------------------------------------------------------------------------

void WebHost::start_speaker(int rate) {
  if (speaker_) rendered_before_ += speaker_->samples_rendered();
  // The tables wait for the sound to start (the page's first picture does not wait for them).
  speaker_.emplace(machine_.tones, rate, kSpeakerGain, SpeakerRenderer::Tables::AtFirstTone);
  sound_clock_.emplace(kSoundLeadUs * rate / 1'000'000);
}

void WebHost::feed_sound() {
  if (const int rate = page::audio_rate(); rate != speaker_->sample_rate()) start_speaker(rate);
  const int rate = speaker_->sample_rate();
  // A tone wakes a resting output, whose clock then runs on: the tone is rendered ahead of it
  // as ever and heard whole, late by what the output takes to start again.
  if (machine_.tones.sounding()) page::wake_audio();
  const double audio_s = page::audio_seconds();
  const bool on_audio = audio_s >= 0.0;
  if (on_audio && !tables_built_) {
    // The sound has started (a gesture): the tables now, before the first tone needs them.
    SpeakerRenderer::build_tables();
    tables_built_ = true;
  }
  const int64_t clock = on_audio ? std::llround(audio_s * rate) : raw_us() * rate / 1'000'000;
  const SoundDue due = sound_clock_->due(on_audio, clock, speaker_->samples_rendered());
  for (int64_t left = due.skip; left > 0;) {
    const int64_t piece = std::min(left, kMaxBlockSamples);
    block_.resize(static_cast<size_t>(piece));
    speaker_->render(block_.data(), static_cast<int>(piece));
    left -= piece;
  }
  int64_t missing = due.send;
  while (missing > 0) {
    const int64_t piece = std::min(missing, kMaxBlockSamples);
    block_.resize(static_cast<size_t>(piece));
    speaker_->render(block_.data(), static_cast<int>(piece));
    if (on_audio) page::post_audio(block_.data(), static_cast<int>(piece));
    missing -= piece;
  }
  log_started_tones();
  if (machine_.tones.sounding()) sound_awake_until_us_ = now_us() + kSoundTailUs;
}

void WebHost::log_started_tones() {
  for (const machine::StartedTone& t : machine_.tones.take_started()) {
    if (tone_log_.size() >= kToneLogLimit) tone_log_.pop_front();
    tone_log_.push_back({static_cast<double>(t.at_cycles) * 1000.0 / machine::kTimerHz,
                         t.entry.divisor == 0 ? 0.0 : machine::sounded_hz(t.entry),
                         static_cast<double>(t.entry.length_units)});
  }
}

// ---- Presenting ------------------------------------------------------------------------------

void WebHost::present(int64_t now) {
  rendered_.render(machine_.video, now, frame_);
  force_present_ = false;
  last_present_us_ = now;

  // The canvas takes bytes R, G, B, A in memory order: 0xAABBGGRR on this little-endian machine.
  // Only the rectangle that changed is drawn again (a blinking cursor is a few pixels).
  const bool same_size = rgba_.size() == frame_.xrgb.size() && frame_.width == shown_width_;
  rgba_.resize(frame_.xrgb.size());
  int left = frame_.width;
  int top = frame_.height;
  int right = -1;
  int bottom = -1;
  for (int y = 0; y < frame_.height; ++y) {
    for (int x = 0; x < frame_.width; ++x) {
      const size_t i = static_cast<size_t>(y * frame_.width + x);
      const uint32_t c = frame_.xrgb[i];
      const uint32_t rgba = 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
      if (same_size && rgba_[i] == rgba) continue;
      rgba_[i] = rgba;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  shown_width_ = frame_.width;
  if (right < 0) return;
  page::present(rgba_.data(), frame_.width, frame_.height,
                {left, top, right - left + 1, bottom - top + 1});
}

}  // namespace sg::host
