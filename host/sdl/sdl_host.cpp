// The window host: presents the adapter in a window, takes keys from the keyboard and game
// controllers, runs on real time and plays the speaker on the audio device (or, without one,
// keeps its clock silently). The window's own additions (pause, screenshots, recording, replay,
// display options) stay outside the machine: nothing of them reaches the program's state.
#include "host/sdl/sdl_host.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "host/sdl/sdl_audio.hpp"
#include "host/sdl/sdl_host_impl.hpp"
#include "machine/stop.hpp"

namespace sg::host {

// The operating system's time of day, with hundredths.
machine::TimeOfDay wall_time_of_day() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto since_second = now - std::chrono::system_clock::from_time_t(seconds);
  const auto hundredths =
      std::chrono::duration_cast<std::chrono::milliseconds>(since_second).count() / 10;
  return {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
          static_cast<int>(std::clamp<int64_t>(hundredths, 0, 99))};
}

namespace {

// The window keeps no log of started tones (the headless host and the page's test hook do); the
// tone player's is emptied this often so that it does not grow to its limit.
constexpr int64_t kToneLogDrainUs = 1'000'000;
// A wait for the tones on the audio device ends this long after the time left at the latest,
// should the device's wake not come (its blocks are about 43 ms).
constexpr int64_t kToneWaitMarginUs = 100'000;
// While paused, the host looks for a stop signal at least this often.
constexpr int kPausedLookMs = 100;

// Sends the process's error output to /dev/null while it lives: the audio libraries under SDL
// print their own complaints on machines without a sound card, where one line of ours says it.
class QuietErrors {
 public:
  QuietErrors() {
    std::fflush(stderr);
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
    if (null_fd >= 0) close(null_fd);
  }
  ~QuietErrors() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  int saved_ = -1;
};

// The window host that is open, if any: exit() called while it is (by the display's library,
// which ends the program when its connection breaks) is the display lost.
SdlHost* open_host = nullptr;

void exit_while_open() {
  SdlHost* host = open_host;
  open_host = nullptr;
  if (host) host->lose_display();
}

}  // namespace

void SdlHost::lose_display() {
  // Only what SDL keeps itself is read: nothing may go to the display any more. (Closing, the
  // window has said how it was left already.)
  if (window_ && !closing_ && options_.left) {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    *options_.left = {fullscreen ? windowed_ : current_rect(), fullscreen};
  }
  if (options_.display_lost) options_.display_lost();
}

SdlHost::~SdlHost() {
  if (window_ && options_.left) {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    *options_.left = {fullscreen ? windowed_ : current_rect(), fullscreen};
  }
  // The display's library may still end the program while the window closes (an error over a
  // window already gone, seen as the last key's events cross the closing): that is no lost run.
  closing_ = true;
  audio_.reset();
  pads_.close_all();
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdl_started_) SDL_Quit();
  if (open_host == this) open_host = nullptr;
}

// SDL with the video and controller subsystems, on a display someone can see.
bool SdlHost::start_sdl(std::string& error) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* driver_asked = std::getenv("SDL_VIDEODRIVER");
  const bool desktop = (display && *display) || (wayland && *wayland);
  const bool driver_chosen = driver_asked && *driver_asked;
  if (!desktop && !driver_chosen) {
    // Without a desktop only the console's own display could show the window; trying the
    // desktop drivers would just print their complaints.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
  }
  const auto no_display = [&] {
    if (!desktop) return std::string("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    return std::string("no display: '") + (display && *display ? display : wayland) +
           "' cannot be opened";
  };
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = driver_chosen ? std::string(SDL_GetError()) : no_display();
    return false;
  }
  sdl_started_ = true;
  // SDL falls back to drawing into memory when no display works: a window nobody can see.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!driver_chosen && (driver == "offscreen" || driver == "dummy")) {
    error = no_display();
    return false;
  }
  counter_start_ = SDL_GetPerformanceCounter();
  counter_hz_ = std::max<uint64_t>(1, SDL_GetPerformanceFrequency());
  return true;
}

bool SdlHost::open(std::string& error) {
  if (!start_sdl(error)) return false;
  windowed_ = first_window_rect();
  if (!create_window_and_renderer(error)) return false;
  SDL_ShowWindow(window_);
  SDL_StartTextInput();
  // Where the display's connection breaks (the X server ends, or cuts the program off), the
  // library beneath reports it and calls exit() from inside SDL: SDL 2 offers no way to be told
  // instead. exit() runs the handlers registered here, the one chance left to end the run as a
  // hang-up would.
  static const bool kRegistered = std::atexit(exit_while_open) == 0;
  if (kRegistered) open_host = this;
  // The first picture before the sound: opening the device takes a while and the first tone is
  // seconds away.
  present(now_us());
  // Controllers after the first picture: looking for them reads the system's device lists.
  // Without controller support the keyboard still plays; controllers present now and later
  // arrive as events.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

  if (options_.window.mute) {
    // Nothing to hear: the device is not even opened, and the tones keep their time silently.
    start_silent_tones();
  } else {
    std::string audio_error;
    {
      const QuietErrors quiet;
      SdlAudioOptions audio_options{false, options_.window.volume};
      audio_options.wake_event = SDL_RegisterEvents(1);
      if (audio_options.wake_event == static_cast<Uint32>(-1)) audio_options.wake_event = 0;
      audio_ = SdlAudio::open(machine_.tones, audio_options, audio_error);
    }
    if (!audio_) {
      std::fprintf(stderr, "skyward-guard: no audio device (%s); playing silently\n",
                   audio_error.c_str());
      start_silent_tones();
    }
  }
  return true;
}

// ---- Time ------------------------------------------------------------------------------------

int64_t SdlHost::raw_us() const {
  if (options_.stepped_clock_us) return *options_.stepped_clock_us;
  const uint64_t ticks = SDL_GetPerformanceCounter() - counter_start_;
  // Split so that the multiplication cannot overflow however long the program runs.
  return static_cast<int64_t>(ticks / counter_hz_ * 1'000'000 +
                              ticks % counter_hz_ * 1'000'000 / counter_hz_);
}

// ---- The Host's waits ------------------------------------------------------------------------

int64_t SdlHost::tones_wake_us(int64_t cycles_left) {
  if (audio_ && audio_->wake_after_block()) {
    // The player's clock moves only when the device plays a block, and each block played wakes
    // the wait: the time left, and a margin for the device's blocks, only bound it.
    return now_us() + cycles_left * 1'000'000 / machine::kTimerHz + kToneWaitMarginUs;
  }
  // Without a device the tone ends at a known moment on the wall clock.
  if (!silent_tones_) return RealTimeHost::tones_wake_us(cycles_left);
  const int64_t end_cycles = silent_cycles_ + cycles_left;
  return silent_start_us_ + (end_cycles * 1'000'000 + machine::kTimerHz - 1) / machine::kTimerHz;
}

void SdlHost::service() {
  if (const int signal_number = machine::stop_requested(); signal_number != 0) {
    throw machine::ProgramExit(128 + signal_number);
  }
  drain_events();
  while (paused()) wait_while_paused();
  if (audio_ && !audio_->running()) {
    audio_.reset();
    std::fprintf(stderr, "skyward-guard: the audio device has gone; playing silently\n");
    start_silent_tones();
  }
  if (audio_) audio_->wake_for_tones();
  run_silent_tones();
  const int64_t now = now_us();
  if (now - tone_log_drained_us_ >= kToneLogDrainUs) {
    machine_.tones.take_started();
    tone_log_drained_us_ = now;
  }
  present_if_due();
}

void SdlHost::idle_until(int64_t wake_us) {
  const int64_t now = now_us();
  wake_us = std::min(wake_us, next_present_due(now));
  wake_us = sooner(sooner(wake_us, pads_.next_repeat_us()), repeater_.next_due_us());
  const int64_t wait_us = wake_us - now;
  if (wait_us <= 0) return;
  if (options_.stepped_clock_us) {
    SDL_Event event;
    if (SDL_PollEvent(&event) == 1) {
      handle_event(event);
    } else {
      *options_.stepped_clock_us += wait_us;
    }
    return;
  }
  if (wait_us < 1000) {
    std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
    return;
  }
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<int64_t>(wait_us / 1000, 100))) == 1) {
    handle_event(event);
  }
}

// ---- Pause -----------------------------------------------------------------------------------

void SdlHost::pause_changed(bool paused) {
  if (audio_) audio_->set_paused(paused);
  force_present_ = true;
}

void SdlHost::wait_while_paused() {
  if (force_present_ && !minimized_) present(now_us());
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, kPausedLookMs) == 1) {
    handle_event(event);
    while (SDL_PollEvent(&event) == 1) handle_event(event);
  }
  joiner_.flush(keys_.typed());
  keys_.drop_typed();
  if (const int signal_number = machine::stop_requested(); signal_number != 0) {
    throw machine::ProgramExit(128 + signal_number);
  }
}

// ---- Tones without an audio device -----------------------------------------------------------

void SdlHost::start_silent_tones() {
  silent_tones_ = true;
  silent_start_us_ = now_us();
  silent_cycles_ = 0;
}

void SdlHost::run_silent_tones() {
  if (!silent_tones_) return;
  const int64_t target = (now_us() - silent_start_us_) * machine::kTimerHz / 1'000'000;
  if (target > silent_cycles_) {
    machine_.tones.advance(target - silent_cycles_);
    silent_cycles_ = target;
  }
}

std::unique_ptr<machine::Host> open_sdl_host(machine::Machine& machine, const SdlOptions& options,
                                             std::string& error) {
  auto host = std::make_unique<SdlHost>(machine, options);
  if (!host->open(error)) return nullptr;
  return host;
}

}  // namespace sg::host
