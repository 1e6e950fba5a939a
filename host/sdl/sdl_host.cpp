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
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <string_view>
#include <thread>
#include <vector>

#include "host/keys/key_repeat.hpp"
#include "host/picture/scaling.hpp"
#include "host/real_time/real_time.hpp"
#include "host/sdl/keymap.hpp"
#include "host/sdl/pads.hpp"
#include "host/sdl/painter.hpp"
#include "host/sdl/renderer_choice.hpp"
#include "host/sdl/screenshot.hpp"
#include "host/sdl/sdl_audio.hpp"
#include "host/sdl/window_geometry.hpp"
#include "host/sdl/window_icon.hpp"
#include "machine/render.hpp"
#include "machine/scan_codes.hpp"
#include "machine/stop.hpp"

namespace sg::host {
namespace {

// A prompt waiting for a key sleeps until an event comes or a frame is due, and looks again at
// least this often. Each look asks the display for events, which costs more than the picture
// when nothing changes.
constexpr int64_t kInputWaitUs = 100'000;
// The window keeps no log of started tones (the headless host and the page's test hook do); the
// tone player's is emptied this often so that it does not grow to its limit.
constexpr int64_t kToneLogDrainUs = 1'000'000;
// A wait for the tones on the audio device ends this long after the time left at the latest,
// should the device's wake not come (its blocks are about 43 ms).
constexpr int64_t kToneWaitMarginUs = 100'000;
// While paused, the host looks for a stop signal at least this often.
constexpr int kPausedLookMs = 100;
constexpr const char* kWindowTitle = "Skyward Guard";

// The keys a player holds down in the game: the arrows that steer the sight (from the keypad
// too). Every other key is a single choice (a launch, a digit, an answer) that a repeat would
// type twice, the second time into whatever the game asks next.
bool repeats_when_held(const machine::Key& key) {
  using machine::Scan;
  return machine::is_extended(key, Scan::Up) || machine::is_extended(key, Scan::Left) ||
         machine::is_extended(key, Scan::Right) || machine::is_extended(key, Scan::Down);
}

// The usable area of the display that holds the point, or of the first display.
Area usable_area(std::optional<WindowPoint> at) {
  int display = 0;
  if (at) {
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      SDL_Rect bounds{};
      const SDL_Point point{at->x, at->y};
      if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&point, &bounds)) {
        display = i;
        break;
      }
    }
  }
  SDL_Rect usable{0, 0, 1024, 768};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) SDL_GetDisplayBounds(display, &usable);
  return {usable.x, usable.y, usable.w, usable.h};
}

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

// Whether an OpenGL renderer is drawn by the processor (no graphics hardware, a virtual display).
bool drawn_by_software_gl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get_string) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = get_string(kGlRenderer);
  if (!name) return false;
  const std::string_view text(reinterpret_cast<const char*>(name));
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (text.find(software) != std::string_view::npos) return true;
  }
  return false;
}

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

// The window host that is open, if any: exit() called while it is (by the display's library,
// which ends the program when its connection breaks) is the display lost.
SdlHost* open_host = nullptr;

void exit_while_open() {
  SdlHost* host = open_host;
  open_host = nullptr;
  if (host) host->lose_display();
}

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

bool SdlHost::create_window(std::string& error) {
  // Hidden until its renderer is settled, so that a second start does not flash on the screen.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options_.window.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ =
      SDL_CreateWindow(kWindowTitle, windowed_.x, windowed_.y, windowed_.w, windowed_.h, flags);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  set_window_icon(window_);
  SDL_SetWindowMinimumSize(window_, 160, 120);
  if (options_.window.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  return true;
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

// The window takes the picture's shape, so that it starts without bars (with whole-number
// scaling, the shape of whole multiples nearest it); a remembered window keeps its own.
WindowRect SdlHost::first_window_rect() const {
  const auto& remembered = options_.window.remembered;
  std::optional<WindowPoint> remembered_place;
  if (remembered && remembered->placed)
    remembered_place = WindowPoint{remembered->x, remembered->y};
  const Area usable = usable_area(remembered_place);
  const Ratio aspect = options_.window.aspect;
  WindowSize size;
  if (options_.window.scale > 0) {
    const int scale = fitting_scale(options_.window.scale, aspect.num, aspect.den,
                                    options_.window.integer_scaling, usable);
    if (scale < options_.window.scale) {
      std::fprintf(stderr,
                   "skyward-guard: --scale %d is larger than the desktop's usable area (%dx%d); "
                   "using --scale %d\n",
                   options_.window.scale, usable.w, usable.h, scale);
    }
    size = window_size_for(scale, aspect.num, aspect.den, options_.window.integer_scaling);
  } else if (remembered) {
    size = fit_size({remembered->w, remembered->h}, usable);
  } else {
    const int scale = fitting_scale(default_window_scale(usable.w, usable.h), aspect.num,
                                    aspect.den, options_.window.integer_scaling, usable);
    size = window_size_for(scale, aspect.num, aspect.den, options_.window.integer_scaling);
  }
  const WindowPoint place = place_window(size, usable, remembered_place);
  return {size.w, size.h, true, place.x, place.y};
}

// The window with a renderer: an accelerated one where the graphics hardware draws it, else
// SDL's own software renderer, chosen before any is made where the machine shows it has no such
// hardware.
bool SdlHost::create_window_and_renderer(std::string& error) {
  if (!create_window(error)) return false;
  const char* video_driver = SDL_GetCurrentVideoDriver();
  const RendererChoice choice =
      choose_renderer(rendering_facts_here(video_driver ? video_driver : ""));
  // The software renderer draws straight into the window's pixels, not through a texture of the
  // accelerated kind (which is what it falls back to when that is missing or slow).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (choice.path == RendererPath::Software) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!renderer_) {
    renderer_ = SDL_CreateRenderer(
        window_, -1,
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  }
  if (renderer_ && choice.path != RendererPath::Asked && drawn_by_software_gl(renderer_)) {
    // OpenGL drawn by the processor costs several times what SDL's own software renderer does
    // for this picture; start again without it.
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (!create_window(error)) return false;
  }
  if (!renderer_) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!renderer_) {
    error = SDL_GetError();
    return false;
  }
  SDL_GetRendererInfo(renderer_, &renderer_info_);
  painter_.emplace(renderer_, renderer_info_,
                   PaintOptions{options_.window.integer_scaling, options_.window.aspect,
                                options_.window.scanlines});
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

// ---- Events and keys -------------------------------------------------------------------------

void SdlHost::drain_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) handle_event(event);
  joiner_.flush(keys_.typed());
  repeater_.tick(now_us(), keys_.typed());
  pad_events_.clear();
  pads_.tick(now_us(), pad_events_);
  act_on_pad(pad_events_);
  deliver_keys();
}

void SdlHost::handle_key_down(const SDL_KeyboardEvent& key_event) {
  const SDL_Keycode key = key_event.keysym.sym;
  const uint16_t modifiers = key_event.keysym.mod;
  const KeyPress press = key_press_for_sdl(key);
  const uint16_t bits = modifiers_for_sdl(modifiers);
  const bool first = key_event.repeat == 0;
  switch (window_key_for(press, bits)) {
    case WindowKey::Close:
      throw machine::ProgramExit(0);
    case WindowKey::ToggleFullscreen:
      if (first) toggle_fullscreen();
      break;
    case WindowKey::Screenshot:
      if (first) take_screenshot();
      break;
    case WindowKey::Pause:
      if (first) toggle_pause();
      break;
    case WindowKey::None:
      break;
  }
  if (options_.window.host_key_repeat) {
    if (!first) {
      // The desktop's repeat: the host repeats the held arrows itself, at its own rate.
      joiner_.ignore_press(keys_.typed());
      return;
    }
    if (const auto pc_key = pc_key_for(press, bits); pc_key && repeats_when_held(*pc_key)) {
      repeater_.press(key, *pc_key, now_us());
    }
  }
  joiner_.key_down(key, modifiers, keys_.typed());
}

void SdlHost::handle_event(const SDL_Event& event) {
  pad_events_.clear();
  if (pads_.handle(event, now_us(), pad_events_)) {
    act_on_pad(pad_events_);
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      throw machine::ProgramExit(0);
    case SDL_KEYDOWN:
      handle_key_down(event.key);
      break;
    case SDL_KEYUP:
      repeater_.release(event.key.keysym.sym);
      break;
    case SDL_TEXTINPUT:
      joiner_.text_input(event.text.text, keys_.typed());
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          throw machine::ProgramExit(0);
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          minimized_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          minimized_ = false;
          force_present_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          force_present_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // The releases of keys held now go to another window.
          repeater_.release_all();
          if (options_.window.pause_on_focus_loss) looked_away();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          // A pause asked for with the Pause key lasts until that key ends it.
          came_back();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      force_present_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      if (painter_) painter_->destroy_textures();
      force_present_ = true;
      break;
    default:
      // SDL_AUDIODEVICEREMOVED among them: service() sees that the device no longer runs and
      // keeps the tones going silently.
      break;
  }
}

WindowRect SdlHost::current_rect() const {
  WindowRect rect;
  rect.placed = true;
  SDL_GetWindowSize(window_, &rect.w, &rect.h);
  SDL_GetWindowPosition(window_, &rect.x, &rect.y);
  int top = 0;
  int left = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
    rect.x -= left;
    rect.y -= top;
  }
  return rect;
}

void SdlHost::toggle_fullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (!fullscreen) {
    windowed_ = current_rect();
    if (SDL_GetWindowBordersSize(window_, &windowed_frame_top_, &windowed_frame_left_, nullptr,
                                 nullptr) != 0) {
      windowed_frame_top_ = windowed_frame_left_ = 0;
    }
  }
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (fullscreen) {
    // Back to the size and place it had. A window manager would restore them itself; without
    // one the window keeps the whole screen's size inside while showing at its old size, its
    // picture enlarged and cut off.
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    // SDL places a shown window by its inside.
    SDL_SetWindowPosition(window_, windowed_.x + windowed_frame_left_,
                          windowed_.y + windowed_frame_top_);
  }
  SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
  force_present_ = true;
}

void SdlHost::take_screenshot() {
  // The picture as shown, at the adapter's own resolution.
  const int64_t now = now_us();
  machine::Frame frame;
  machine::render_frame(machine_.video, phase_visible(now, kBlinkHalfUs),
                        phase_visible(now, kCursorHalfUs), frame);
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  char folder[4096];
  std::string saved;
  std::string error;
  if (!getcwd(folder, sizeof folder)) {
    std::fprintf(stderr, "skyward-guard: cannot save a screenshot: no current folder\n");
  } else if (save_screenshot(frame, folder, local, saved, error)) {
    std::printf("skyward-guard: screenshot saved as %s\n", saved.c_str());
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "skyward-guard: %s\n", error.c_str());
  }
}

// ---- Game controllers ------------------------------------------------------------------------

void SdlHost::act_on_pad(const std::vector<PadEvent>& events) {
  for (const PadEvent& event : events) {
    switch (event.kind) {
      case PadEvent::Kind::Key:
        if (!paused()) keys_.type(event.key);
        break;
      case PadEvent::Kind::Pause:
        toggle_pause();
        break;
      case PadEvent::Kind::DigitChanged:
        shown_digit_ = event.digit;
        digit_shown_until_us_ = now_us() + PadKeys::kDigitShownUs;
        force_present_ = true;
        break;
    }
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

// ---- Presenting ------------------------------------------------------------------------------

// Renders the adapter's picture as it is now; shows it when a pixel differs from the one on the
// screen, or when the window must be painted again whatever it shows (exposed, resized, a mark
// shown or gone). The program marks the screen changed for changes undone before a frame is due
// (the sight taken off and put back in the same place): those cost a comparison, not a frame.
void SdlHost::present(int64_t now) {
  rendered_.render(machine_.video, now, frame_);
  bool repaint = force_present_;
  force_present_ = false;
  if (digit_shown_until_us_ >= 0 && now >= digit_shown_until_us_) {
    digit_shown_until_us_ = -1;
    repaint = true;
  }
  if (painter_->take(frame_)) repaint = true;
  if (!repaint) return;
  last_present_us_ = now;
  std::string digit_mark;
  if (digit_shown_until_us_ >= 0) {
    digit_mark = "DIGIT " + std::to_string(shown_digit_) + " - B TYPES IT";
  }
  if (painter_->paint(paused() ? "PAUSED" : "", digit_mark) && options_.frames_shown_us) {
    options_.frames_shown_us->push_back(now_us());
  }
}

}  // namespace

std::unique_ptr<machine::Host> open_sdl_host(machine::Machine& machine, const SdlOptions& options,
                                             std::string& error) {
  auto host = std::make_unique<SdlHost>(machine, options);
  if (!host->open(error)) return nullptr;
  return host;
}

}  // namespace sg::host
