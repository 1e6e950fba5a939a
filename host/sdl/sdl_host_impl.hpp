// The window host's class, shared by the files under host/sdl/ that define its members.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/keys/key_repeat.hpp"
#include "host/real_time/real_time.hpp"
#include "host/sdl/keymap.hpp"
#include "host/sdl/pads.hpp"
#include "host/sdl/painter.hpp"
#include "host/sdl/sdl_audio.hpp"
#include "host/sdl/sdl_host.hpp"
#include "machine/render.hpp"

namespace sg::host {

// A prompt waiting for a key sleeps until an event comes or a frame is due, and looks again at
// least this often. Each look asks the display for events, which costs more than the picture
// when nothing changes.
constexpr int64_t kInputWaitUs = 100'000;

// The operating system's time of day, with hundredths.
machine::TimeOfDay wall_time_of_day();

class SdlHost final : public RealTimeHost {
 public:
  SdlHost(machine::Machine& machine, const SdlOptions& options)
      : RealTimeHost(machine, options.pass_period_us, options.recorder, options.replay),
        options_(options),
        repeater_(options.pass_period_us) {
    options_.replay.reset();
  }
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  bool open(std::string& error);
  // The display has gone while the window was open: the run's end, as far as it can be had.
  void lose_display();

  // A finished game goes to whoever keeps them, unless a recording plays it (a replay).
  void game_ended(const machine::GameEnd& game) override {
    if (options_.game_ended && !replaying()) options_.game_ended(game);
  }

 private:
  bool start_sdl(std::string& error);
  WindowRect first_window_rect() const;
  bool create_window(std::string& error);
  bool create_window_and_renderer(std::string& error);
  // The window's size and place now. Its place is where its frame's top-left corner is (its
  // inside's, without a window manager): where a window manager puts the frame of a window
  // opened at that place.
  WindowRect current_rect() const;
  // What every Host method does first: events in, the silent tone clock on, a frame out if due.
  void service() override;
  // Sleeps until wake_us at the latest, or until the next frame is due or an event arrives.
  void idle_until(int64_t wake_us) override;
  void handle_event(const SDL_Event& event);
  void handle_key_down(const SDL_KeyboardEvent& key);
  void drain_events();
  void toggle_fullscreen();
  void take_screenshot();

  int64_t raw_us() const override;
  machine::TimeOfDay live_time_of_day() override { return wall_time_of_day(); }
  int64_t input_wait_us() const override { return kInputWaitUs; }
  int64_t tones_wake_us(int64_t cycles_left) override;
  // Pause: the machine's clock, passes and tones stand still.
  void pause_changed(bool paused) override;
  void wait_while_paused();

  // Game controllers.
  void act_on_pad(const std::vector<PadEvent>& events);

  void start_silent_tones();
  void run_silent_tones();

  bool visible() const override { return !minimized_; }
  // The digit chooser's mark goes.
  int64_t own_change_due_us() const override {
    return digit_shown_until_us_ >= 0 ? digit_shown_until_us_ : kNever;
  }
  void present(int64_t now) override;

  SdlOptions options_;
  bool sdl_started_ = false;
  bool closing_ = false;  // the window is being closed
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_RendererInfo renderer_info_{};
  std::optional<WindowPainter> painter_;  // once the renderer is made
  machine::Frame frame_;                  // the adapter's picture as last rendered

  uint64_t counter_start_ = 0;
  uint64_t counter_hz_ = 1;

  // Presenting.
  bool minimized_ = false;
  // The window out of fullscreen, by its frame: where it opens, and what leaving fullscreen
  // gives back; and the frame's top and left then.
  WindowRect windowed_{};
  int windowed_frame_top_ = 0;
  int windowed_frame_left_ = 0;

  // Keys.
  KeyJoiner joiner_;
  KeyRepeater repeater_;

  // Game controllers.
  SdlPads pads_;
  std::vector<PadEvent> pad_events_;
  int shown_digit_ = 0;
  int64_t digit_shown_until_us_ = -1;

  // Sound: the device, or the wall clock when there is none.
  std::unique_ptr<SdlAudio> audio_;
  bool silent_tones_ = false;
  int64_t silent_start_us_ = 0;
  int64_t silent_cycles_ = 0;
  int64_t tone_log_drained_us_ = 0;
};

}  // namespace sg::host
