// The browser host: the machine shown on the page's canvas, keys from the page, real time from
// the browser, the speaker through Web Audio. The program's blocking waits sleep through
// emscripten's ASYNCIFY, so the browser's event loop runs while the program waits.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/keys/gamepad.hpp"
#include "host/real_time/real_time.hpp"
#include "host/recording/record.hpp"
#include "host/sound/sound_clock.hpp"
#include "host/sound/speaker.hpp"
#include "machine/host.hpp"
#include "machine/machine.hpp"
#include "machine/render.hpp"

namespace sg::host {

struct WebOptions {
  int64_t pass_period_us = machine::kDefaultPassPeriodUs;
  Recorder* recorder = nullptr;  // the run is always recorded, so the page can offer it
  // A recorded run to play: live keys are ignored until it has run out.
  std::optional<std::vector<ReplayEvent>> replay;
  // When set, told of each game that ends while no recording plays (Host::game_ended).
  std::function<void(const machine::GameEnd&)> game_ended;
};

// One started tone, as the page's test hook reports it.
struct LoggedTone {
  double ms = 0;  // the tone player's clock when it started
  double hz = 0;  // 0: silence
  double units = 0;
};

class WebHost final : public RealTimeHost {
 public:
  WebHost(machine::Machine& machine, WebOptions options);

  // The page's side, called between the program's steps (while it sleeps). The pause is the
  // shared host's: toggle_pause, looked_away (the tab hidden) and came_back.
  // A key typed while paused reaches nothing, even when the pause ends before the program next
  // looks at its keys.
  void key_typed(machine::Key key) {
    if (!paused()) keys_.type(key);
  }
  void pad_button(PadButton button, bool down);
  void pad_axis(PadAxis axis, int value);
  int64_t samples_rendered() const { return rendered_before_ + speaker_->samples_rendered(); }
  const std::deque<LoggedTone>& tone_log() const { return tone_log_; }
  // Shows the picture as the program left it (once it has ended).
  void show_last_picture() { present(now_us()); }
  // What the program waits for at its prompt (the page offers the keys for it).
  machine::KeyWait key_wait() const { return key_wait_; }
  void key_wait_changed(machine::KeyWait wait) override { key_wait_ = wait; }
  void game_ended(const machine::GameEnd& game) override {
    if (options_.game_ended && !replaying()) options_.game_ended(game);
  }

 private:
  int64_t raw_us() const override;
  machine::TimeOfDay live_time_of_day() override;
  int64_t input_wait_us() const override;
  void pause_changed(bool paused) override;
  // What every Host method does first: keys in, the sound fed, a frame out if due.
  void service() override;
  // Sleeps (letting the browser run) until wake_us at the latest, or until a frame, a block of
  // sound or a pad repeat is due.
  void idle_until(int64_t wake_us) override;
  void act_on_pad(const std::vector<PadEvent>& events);
  void start_speaker(int rate);
  void feed_sound();
  void log_started_tones();
  void present(int64_t now) override;

  WebOptions options_;

  PadKeys pad_;
  std::vector<PadEvent> pad_events_;

  // Sound: rendered a little ahead of the audio clock while the page plays it, on the browser's
  // clock until then.
  // Both are made anew when the page's output turns out to run at another rate.
  std::optional<SpeakerRenderer> speaker_;
  std::optional<SoundClock> sound_clock_;
  int64_t rendered_before_ = 0;  // samples rendered at earlier rates
  std::vector<float> block_;
  int64_t sound_awake_until_us_ = 0;
  bool tables_built_ = false;
  std::deque<LoggedTone> tone_log_;

  machine::KeyWait key_wait_ = machine::KeyWait::None;

  // Presenting.
  machine::Frame frame_;
  std::vector<uint32_t> rgba_;  // as shown on the canvas
  int shown_width_ = 0;
};

}  // namespace sg::host
