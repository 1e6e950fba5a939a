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

#include "host/key_repeat.hpp"
#include "host/keys.hpp"
#include "host/real_time.hpp"
#include "host/scaling.hpp"
#include "host/sdl/gamepad.hpp"
#include "host/sdl/keymap.hpp"
#include "host/sdl/overlay.hpp"
#include "host/sdl/screenshot.hpp"
#include "host/sdl/sdl_audio.hpp"
#include "host/sdl/window_geometry.hpp"
#include "host/sdl/window_icon.hpp"
#include "machine/render.hpp"
#include "machine/stop.hpp"

namespace sg::host {
namespace {

// A prompt waiting for a key sleeps until an event comes or a frame is due, and looks again at
// least this often. Each look asks the display for events, which costs more than the picture
// when nothing changes. A replay's keys come by the count of key reads, not as events: while
// one plays, a prompt looks again every frame.
constexpr int64_t kInputWaitUs = 100'000;
constexpr int64_t kReplayInputWaitUs = kFrameUs;
// While the audio device plays the tones, a wait for them looks again at most this often.
constexpr int64_t kToneLookUs = 1'000;
// Only the headless host reads the tone player's log of started tones; it is emptied this often
// so that it does not grow to its limit.
constexpr int64_t kToneLogDrainUs = 1'000'000;
// How long the gamepad's digit chooser stays on the screen after a change.
constexpr int64_t kDigitShownUs = 2'000'000;
// How dark the scanlines are (alpha of black over every other row of the window).
constexpr uint8_t kScanlineAlpha = 64;
// While paused, the host looks for a stop signal at least this often.
constexpr int kPausedLookMs = 100;
constexpr const char* kWindowTitle = "Skyward Guard";

// The keys a player holds down in the game: the arrows that steer the sight (from the keypad
// too). Every other key is a single choice (a launch, a digit, an answer) that a repeat would
// type twice, the second time into whatever the game asks next.
bool repeats_when_held(const machine::Key& key) {
  return key.character == 0 && (key.scan == kScanUp || key.scan == kScanLeft ||
                                key.scan == kScanRight || key.scan == kScanDown);
}

// The usable area of the display that holds the point, or of the first display.
DesktopArea usable_area(std::optional<WindowPoint> at) {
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
      : RealTimeHost(options.pass_period_us),
        machine_(machine),
        options_(options),
        repeater_(options.pass_period_us) {
    if (options_.replay) replay_.emplace(std::move(*options_.replay));
    options_.replay.reset();
  }
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  bool open(std::string& error);

  void poll_keys() override;
  void wait_for_input() override;
  void wait_for_tones(const std::function<bool(const machine::TonePlayer&)>& done) override;
  machine::TimeOfDay time_of_day() override;

 private:
  bool create_window(std::string& error);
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
  void deliver_keys();
  void toggle_fullscreen();
  void take_screenshot();

  // Pause: the machine's clock, passes and tones stand still.
  int64_t raw_us() const override;
  void set_paused(bool paused);
  void wait_while_paused();

  // Game controllers.
  void add_pad(int device_index);
  void remove_pad(SDL_JoystickID id);
  void act_on_pad(const std::vector<PadEvent>& events);
  int64_t next_pad_repeat_us() const;

  void end_replay_if_over(bool program_waits);

  void start_silent_tones();
  void run_silent_tones();

  bool picture_changed(int64_t now) const;
  int64_t next_present_due(int64_t now) const;
  void present_if_due();
  void present(int64_t now);
  void draw_picture();
  bool make_texture(int width, int height);
  void destroy_textures();
  void draw_scanlines(const Area& area);
  void draw_mark(const std::string& text, const Area& area, bool at_top);

  machine::Machine& machine_;
  SdlOptions options_;
  bool sdl_started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_RendererInfo renderer_info_{};
  SDL_Texture* picture_texture_ = nullptr;     // the picture scaled to its area's size
  std::map<std::string, SDL_Texture*> marks_;  // the window's text marks, by their text
  std::vector<SDL_Rect> scanlines_;
  int texture_w_ = 0;
  int texture_h_ = 0;
  RowSpan stale_rows_;  // rows of shown_frame_ that the texture does not show yet
  SharpScaler scaler_;
  machine::Frame frame_;        // the adapter's picture as last rendered
  machine::Frame shown_frame_;  // the one on the screen

  uint64_t counter_start_ = 0;
  uint64_t counter_hz_ = 1;

  bool paused_by_focus_ = false;

  // Presenting.
  int64_t last_present_us_ = -kFrameUs;
  RenderedPicture rendered_;  // what frame_ was rendered from
  bool force_present_ = true;
  bool minimized_ = false;
  // The window out of fullscreen, by its frame: where it opens, and what leaving fullscreen
  // gives back; and the frame's top and left then.
  WindowRect windowed_{};
  int windowed_frame_top_ = 0;
  int windowed_frame_left_ = 0;

  // Keys.
  KeyJoiner joiner_;
  KeyRepeater repeater_;
  std::vector<machine::Key> typed_;
  int64_t key_reads_ = 0;  // poll_keys calls so far
  std::optional<ReplayCursor> replay_;

  // Game controllers, by their instance id.
  struct Pad {
    SDL_GameController* controller = nullptr;
    PadMapper mapper;
  };
  std::map<SDL_JoystickID, Pad> pads_;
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

SdlHost::~SdlHost() {
  if (window_ && options_.left) {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    *options_.left = {fullscreen ? windowed_ : current_rect(), fullscreen};
  }
  audio_.reset();
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  destroy_textures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdl_started_) SDL_Quit();
}

bool SdlHost::create_window(std::string& error) {
  // Hidden until its renderer is settled, so that a second start does not flash on the screen.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ =
      SDL_CreateWindow(kWindowTitle, windowed_.x, windowed_.y, windowed_.w, windowed_.h, flags);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  set_window_icon(window_);
  SDL_SetWindowMinimumSize(window_, 160, 120);
  if (options_.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  return true;
}

bool SdlHost::open(std::string& error) {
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
  // Without controller support the keyboard still plays; controllers present now and later
  // arrive as events.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  // SDL falls back to drawing into memory when no display works: a window nobody can see.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!driver_chosen && (driver == "offscreen" || driver == "dummy")) {
    error = no_display();
    return false;
  }
  counter_start_ = SDL_GetPerformanceCounter();
  counter_hz_ = std::max<uint64_t>(1, SDL_GetPerformanceFrequency());

  // The window takes the picture's shape, so that it starts without bars (with whole-number
  // scaling, the shape of whole multiples nearest it); a remembered window keeps its own.
  const auto& remembered = options_.window;
  std::optional<WindowPoint> remembered_place;
  if (remembered && remembered->placed)
    remembered_place = WindowPoint{remembered->x, remembered->y};
  const DesktopArea usable = usable_area(remembered_place);
  const Ratio aspect = options_.aspect;
  WindowSize size;
  if (options_.scale > 0) {
    const int scale =
        fitting_scale(options_.scale, aspect.num, aspect.den, options_.integer_scaling, usable);
    if (scale < options_.scale) {
      std::fprintf(stderr,
                   "skyward-guard: --scale %d is larger than the desktop's usable area (%dx%d); "
                   "using --scale %d\n",
                   options_.scale, usable.w, usable.h, scale);
    }
    size = window_size_for(scale, aspect.num, aspect.den, options_.integer_scaling);
  } else if (remembered) {
    size = fit_size({remembered->w, remembered->h}, usable);
  } else {
    const int scale = fitting_scale(default_window_scale(usable.w, usable.h), aspect.num,
                                    aspect.den, options_.integer_scaling, usable);
    size = window_size_for(scale, aspect.num, aspect.den, options_.integer_scaling);
  }
  const WindowPoint place = place_window(size, usable, remembered_place);
  windowed_ = {size.w, size.h, true, place.x, place.y};
  if (!create_window(error)) return false;
  const char* renderer_asked = std::getenv("SDL_RENDER_DRIVER");
  // The software renderer draws straight into the window's pixels, not through a texture of the
  // accelerated kind (which is what it falls back to when that is missing or slow).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  renderer_ = SDL_CreateRenderer(
      window_, -1,
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ && !(renderer_asked && *renderer_asked) && drawn_by_software_gl(renderer_)) {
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
  SDL_ShowWindow(window_);
  SDL_GetRendererInfo(renderer_, &renderer_info_);
  SDL_StartTextInput();
  // The first picture before the sound: opening the device takes a while and the first tone is
  // seconds away.
  present(now_us());

  if (options_.mute) {
    // Nothing to hear: the device is not even opened, and the tones keep their time silently.
    start_silent_tones();
  } else {
    std::string audio_error;
    {
      const QuietErrors quiet;
      audio_ = SdlAudio::open(machine_.tones, {false, options_.volume}, audio_error);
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
  const uint64_t ticks = SDL_GetPerformanceCounter() - counter_start_;
  // Split so that the multiplication cannot overflow however long the program runs.
  return static_cast<int64_t>(ticks / counter_hz_ * 1'000'000 +
                              ticks % counter_hz_ * 1'000'000 / counter_hz_);
}

machine::TimeOfDay SdlHost::time_of_day() {
  service();
  machine::TimeOfDay time;
  if (replay_) {
    if (const auto recorded = replay_->take_clock())
      time = *recorded;
    else
      time = wall_time_of_day();
  } else {
    time = wall_time_of_day();
  }
  if (options_.recorder) options_.recorder->clock(time);
  return time;
}

// ---- The Host's waits ------------------------------------------------------------------------

void SdlHost::poll_keys() {
  service();
  ++key_reads_;
  if (options_.recorder) options_.recorder->read();
}

void SdlHost::wait_for_input() {
  service();
  if (!machine_.keys.empty()) return;
  end_replay_if_over(true);
  idle_until(now_us() + (replay_ ? kReplayInputWaitUs : kInputWaitUs));
  service();
}

void SdlHost::wait_for_tones(const std::function<bool(const machine::TonePlayer&)>& done) {
  service();
  while (!done(machine_.tones)) {
    const int64_t cycles = machine_.tones.cycles_to_next_event();
    if (cycles < 0) return;  // nothing sounds: nothing more will change
    // The device's clock runs in steps of its buffer, near but not on the wall clock: sleep half
    // the time left, then look again.
    const int64_t left_us = cycles * 1'000'000 / machine::kTimerHz;
    int64_t wake = now_us() + std::max(kToneLookUs, left_us / 2);
    if (silent_tones_) {
      // The tone ends at a known moment on the wall clock.
      const int64_t end_cycles = silent_cycles_ + cycles;
      wake =
          silent_start_us_ + (end_cycles * 1'000'000 + machine::kTimerHz - 1) / machine::kTimerHz;
    }
    idle_until(wake);
    service();
  }
}

void SdlHost::service() {
  if (const int signal_number = machine::stop_requested(); signal_number != 0) {
    throw machine::ProgramExit(128 + signal_number);
  }
  drain_events();
  while (clock_.paused()) wait_while_paused();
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
  if (const int64_t repeat = next_pad_repeat_us(); repeat >= 0) wake_us = std::min(wake_us, repeat);
  if (const int64_t repeat = repeater_.next_due_us(); repeat >= 0) {
    wake_us = std::min(wake_us, repeat);
  }
  const int64_t wait_us = wake_us - now;
  if (wait_us <= 0) return;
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

void SdlHost::set_paused(bool paused) {
  if (!clock_.set_paused(paused, raw_us())) return;
  if (!paused) paused_by_focus_ = false;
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
  joiner_.flush(typed_);
  typed_.clear();  // keys typed while paused reach nothing
  if (const int signal_number = machine::stop_requested(); signal_number != 0) {
    throw machine::ProgramExit(128 + signal_number);
  }
}

// ---- Events and keys -------------------------------------------------------------------------

void SdlHost::drain_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) handle_event(event);
  joiner_.flush(typed_);
  repeater_.tick(now_us(), typed_);
  if (!pads_.empty()) {
    pad_events_.clear();
    const int64_t now = now_us();
    for (auto& [id, pad] : pads_) pad.mapper.tick(now, pad_events_);
    act_on_pad(pad_events_);
  }
  deliver_keys();
}

void SdlHost::deliver_keys() {
  if (clock_.paused()) {
    typed_.clear();  // keys typed while paused reach nothing
    return;
  }
  if (replay_) {
    // The recording plays; what is typed live reaches nothing until it has run out.
    typed_.clear();
    replay_->take_keys(key_reads_, typed_);
  }
  // A key typed into a full buffer is lost, as on the machine.
  for (const machine::Key& key : typed_) {
    if (machine_.keys.push(key) && options_.recorder) options_.recorder->key(key);
  }
  typed_.clear();
  end_replay_if_over(false);
}

// The keyboard takes over once the recording has no more to give: at once where the recorded
// run was ended from outside, else when the program waits for a key.
void SdlHost::end_replay_if_over(bool program_waits) {
  if (!replay_ || !replay_->finished(key_reads_)) return;
  if (!program_waits && !replay_->at_quit(key_reads_)) return;
  replay_.reset();
  std::fprintf(stderr, "skyward-guard: the recording has ended; the keyboard plays on\n");
}

void SdlHost::handle_key_down(const SDL_KeyboardEvent& key_event) {
  const SDL_Keycode key = key_event.keysym.sym;
  const uint16_t modifiers = key_event.keysym.mod;
  const bool first = key_event.repeat == 0;
  switch (window_key_for(key, modifiers)) {
    case WindowKey::Close:
      throw machine::ProgramExit(0);
    case WindowKey::ToggleFullscreen:
      if (first) toggle_fullscreen();
      break;
    case WindowKey::Screenshot:
      if (first) take_screenshot();
      break;
    case WindowKey::Pause:
      if (first) set_paused(!clock_.paused());
      break;
    case WindowKey::None:
      break;
  }
  if (options_.host_key_repeat) {
    if (!first) {
      // The desktop's repeat: the host repeats the held arrows itself, at its own rate.
      joiner_.ignore_press(typed_);
      return;
    }
    if (const auto pc_key = pc_key_for(key, modifiers); pc_key && repeats_when_held(*pc_key)) {
      repeater_.press(key, *pc_key, now_us());
    }
  }
  joiner_.key_down(key, modifiers, typed_);
}

void SdlHost::handle_event(const SDL_Event& event) {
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
      joiner_.text_input(event.text.text, typed_);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      add_pad(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      remove_pad(event.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (auto it = pads_.find(event.cbutton.which); it != pads_.end()) {
        pad_events_.clear();
        it->second.mapper.button(static_cast<SDL_GameControllerButton>(event.cbutton.button),
                                 event.type == SDL_CONTROLLERBUTTONDOWN, now_us(), pad_events_);
        act_on_pad(pad_events_);
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (auto it = pads_.find(event.caxis.which); it != pads_.end()) {
        pad_events_.clear();
        it->second.mapper.axis(static_cast<SDL_GameControllerAxis>(event.caxis.axis),
                               event.caxis.value, now_us(), pad_events_);
        act_on_pad(pad_events_);
      }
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
          if (options_.pause_on_focus_loss && !clock_.paused()) {
            set_paused(true);
            paused_by_focus_ = true;
          }
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          // A pause asked for with the Pause key lasts until that key ends it.
          if (clock_.paused() && paused_by_focus_) set_paused(false);
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      force_present_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      destroy_textures();
      force_present_ = true;
      break;
    case SDL_AUDIODEVICEREMOVED:
      // service() sees that the device no longer runs and keeps the tones going silently.
      break;
    default:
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

void SdlHost::add_pad(int device_index) {
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (!controller) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (pads_.count(id) != 0) {
    SDL_GameControllerClose(controller);  // one already open: SDL counts its openings
    return;
  }
  pads_[id].controller = controller;
}

void SdlHost::remove_pad(SDL_JoystickID id) {
  const auto it = pads_.find(id);
  if (it == pads_.end()) return;
  SDL_GameControllerClose(it->second.controller);
  pads_.erase(it);
}

void SdlHost::act_on_pad(const std::vector<PadEvent>& events) {
  for (const PadEvent& event : events) {
    switch (event.kind) {
      case PadEvent::Kind::Key:
        if (!clock_.paused()) typed_.push_back(event.key);
        break;
      case PadEvent::Kind::Pause:
        set_paused(!clock_.paused());
        break;
      case PadEvent::Kind::DigitChanged:
        shown_digit_ = event.digit;
        digit_shown_until_us_ = now_us() + kDigitShownUs;
        force_present_ = true;
        break;
    }
  }
}

int64_t SdlHost::next_pad_repeat_us() const {
  int64_t next = -1;
  for (const auto& [id, pad] : pads_) {
    const int64_t due = pad.mapper.next_repeat_us();
    if (due >= 0 && (next < 0 || due < next)) next = due;
  }
  return next;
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

bool SdlHost::picture_changed(int64_t now) const {
  if (force_present_ || rendered_.outdated(machine_.video, now)) return true;
  if (digit_shown_until_us_ >= 0 && now >= digit_shown_until_us_) return true;
  return false;
}

int64_t SdlHost::next_present_due(int64_t now) const {
  if (minimized_) return kNever;
  if (picture_changed(now)) return std::max(now, last_present_us_ + kFrameUs);
  int64_t due = rendered_.next_blink_us(now);
  if (digit_shown_until_us_ >= 0) due = std::min(due, digit_shown_until_us_);
  return due;
}

void SdlHost::present_if_due() {
  const int64_t now = now_us();
  if (minimized_ || !picture_changed(now) || now < last_present_us_ + kFrameUs) return;
  present(now);
}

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
  const RowSpan changed = frame_.width != shown_frame_.width || frame_.height != shown_frame_.height
                              ? RowSpan{0, frame_.height}
                              : differing_rows(frame_.xrgb.data(), shown_frame_.xrgb.data(),
                                               frame_.width, frame_.height);
  if (!changed.empty()) {
    std::swap(frame_, shown_frame_);
    stale_rows_ = joined(stale_rows_, changed);
    repaint = true;
  }
  if (!repaint) return;
  last_present_us_ = now;
  draw_picture();
}

// The shown frame scaled into its area of the window, with the window's own marks over it.
void SdlHost::draw_picture() {
  const machine::Frame& frame = shown_frame_;
  int output_w = 0;
  int output_h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &output_w, &output_h) != 0) return;
  const Area area = options_.integer_scaling ? integer_area(frame.width, frame.height, output_w,
                                                            output_h, options_.aspect)
                                             : picture_area(output_w, output_h, options_.aspect);
  if (area.w <= 0 || area.h <= 0) return;
  // Scaled once on the processor, straight to the area's size, and copied there as it is: the
  // cheapest way for the software renderer, and one upload for the others. Only an area beyond
  // the renderer's largest texture leaves it a last stretch to do.
  int texture_w = area.w;
  int texture_h = area.h;
  if (renderer_info_.max_texture_width > 0)
    texture_w = std::min(texture_w, renderer_info_.max_texture_width);
  if (renderer_info_.max_texture_height > 0)
    texture_h = std::min(texture_h, renderer_info_.max_texture_height);
  if (!make_texture(texture_w, texture_h)) return;
  prepare_scaler(scaler_, frame.width, frame.height, texture_w, texture_h);
  // Only the rows showing what changed (a cursor's blink: a few of the window's rows). A locked
  // area need not hold the texture's old pixels, so all of it is written.
  const RowSpan rows = output_rows_showing(scaler_, stale_rows_);
  if (!rows.empty()) {
    const SDL_Rect locked{0, rows.first, texture_w, rows.end - rows.first};
    void* pixels = nullptr;
    int pitch_bytes = 0;
    if (SDL_LockTexture(picture_texture_, &locked, &pixels, &pitch_bytes) != 0) return;
    scale_sharp(scaler_, frame.xrgb.data(), rows, static_cast<uint32_t*>(pixels),
                pitch_bytes / static_cast<int>(sizeof(uint32_t)));
    SDL_UnlockTexture(picture_texture_);
  }
  stale_rows_ = {};
  if (area.x > 0 || area.y > 0 || area.w < output_w || area.h < output_h) {
    // Black bars beside or above and below the picture.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect target{area.x, area.y, area.w, area.h};
  SDL_RenderCopy(renderer_, picture_texture_, nullptr, &target);
  draw_scanlines(area);
  if (clock_.paused()) draw_mark("PAUSED", area, true);
  if (digit_shown_until_us_ >= 0) {
    draw_mark("DIGIT " + std::to_string(shown_digit_) + " - B TYPES IT", area, false);
  }
  SDL_RenderPresent(renderer_);
  if (options_.frames_shown_us) options_.frames_shown_us->push_back(now_us());
}

void SdlHost::draw_scanlines(const Area& area) {
  if (!options_.scanlines || area.h < 2) return;
  // Every other row of the window a little darker; the rows between keep the true colours.
  scanlines_.clear();
  for (int y = area.y + 1; y < area.y + area.h; y += 2)
    scanlines_.push_back({area.x, y, area.w, 1});
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, kScanlineAlpha);
  SDL_RenderFillRects(renderer_, scanlines_.data(), static_cast<int>(scanlines_.size()));
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
}

// A mark in the adapter's font at the size of the picture's own pixels, centred across the
// picture, near its top or its bottom.
void SdlHost::draw_mark(const std::string& text, const Area& area, bool at_top) {
  auto it = marks_.find(text);
  if (it == marks_.end()) {
    const OverlayImage image = overlay_image(text);
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!texture) return;
    SDL_UpdateTexture(texture, nullptr, image.argb.data(),
                      image.width * static_cast<int>(sizeof(uint32_t)));
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    it = marks_.emplace(text, texture).first;
  }
  int w = 0;
  int h = 0;
  SDL_QueryTexture(it->second, nullptr, nullptr, &w, &h);
  const int scale = std::max(1, area.h / machine::kGraphicsHeight);
  const int gap = 8 * scale;
  const SDL_Rect target{area.x + (area.w - w * scale) / 2,
                        at_top ? area.y + gap : area.y + area.h - gap - h * scale, w * scale,
                        h * scale};
  SDL_RenderCopy(renderer_, it->second, nullptr, &target);
}

bool SdlHost::make_texture(int width, int height) {
  if (picture_texture_ && width == texture_w_ && height == texture_h_) return true;
  if (picture_texture_) SDL_DestroyTexture(picture_texture_);
  picture_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, width, height);
  stale_rows_ = {0, shown_frame_.height};
  if (!picture_texture_) return false;
  // Only stretched where the area is beyond the renderer's largest texture.
  SDL_SetTextureScaleMode(picture_texture_, SDL_ScaleModeLinear);
  texture_w_ = width;
  texture_h_ = height;
  return true;
}

void SdlHost::destroy_textures() {
  if (picture_texture_) SDL_DestroyTexture(picture_texture_);
  picture_texture_ = nullptr;
  for (auto& [text, texture] : marks_) SDL_DestroyTexture(texture);
  marks_.clear();
}

}  // namespace

std::unique_ptr<machine::Host> open_sdl_host(machine::Machine& machine, const SdlOptions& options,
                                             std::string& error) {
  auto host = std::make_unique<SdlHost>(machine, options);
  if (!host->open(error)) return nullptr;
  return host;
}

}  // namespace sg::host
