// When the window shows a frame, on SDL's display-less driver: only when a pixel changed, again
// whenever the desktop needs the window painted, and on time for blinking text and the cursor.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/picture/scaling.hpp"
#include "host/sdl/sdl_host.hpp"
#include "host/support/sdl_events.hpp"
#include "machine/machine.hpp"
#include "machine/render.hpp"

namespace sg::host {
namespace {

using testing::push_key;
using testing::push_window_event;

// Longer than the shortest time between two frames, so that a frame due is shown within it.
constexpr int64_t kSettleUs = 60'000;

class Presenting : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    options.window.mute = true;
    options.window.scale = 1;
    options.frames_shown_us = &shown;
  }
  void TearDown() override { host.reset(); }

  void open() {
    std::string error;
    host = open_sdl_host(machine, options, error);
    ASSERT_TRUE(host) << error;
  }
  // Lets the host take its events and show what is due.
  void settle() { host->wait_until(host->now_us() + kSettleUs); }
  // Settles until two settles in a row show nothing new: on a busy machine a frame that was due
  // may come a settle late, and a count taken before it would be wrong.
  void settle_quiet() {
    for (int quiet = 0, tries = 0; quiet < 2 && tries < 50; ++tries) {
      const size_t seen = frames();
      settle();
      quiet = frames() == seen ? quiet + 1 : 0;
    }
  }
  size_t frames() const { return shown.size(); }

  machine::Machine machine;
  SdlOptions options;
  std::vector<int64_t> shown;
  std::unique_ptr<machine::Host> host;
};

TEST_F(Presenting, AFrameIsShownOnlyWhenAPixelChanged) {
  open();
  machine::switch_mode(machine.video, machine::AdapterMode::Graphics320);
  machine.video.touch();
  settle_quiet();
  const size_t before = frames();
  ASSERT_GE(before, 1U);

  // The sight taken off and put back in the same place: marked changed twice, no pixel differs.
  machine.video.pixel(100, 50) ^= 3;
  machine.video.touch();
  machine.video.pixel(100, 50) ^= 3;
  machine.video.touch();
  settle_quiet();
  machine.video.touch();
  settle_quiet();
  EXPECT_EQ(frames(), before) << "a frame like the one on the screen was shown again";

  machine.video.pixel(100, 50) = 2;
  machine.video.touch();
  settle_quiet();
  EXPECT_EQ(frames(), before + 1) << "a changed pixel is shown, once";
}

TEST_F(Presenting, TheWindowIsPaintedAgainWhenTheDesktopAsks) {
  struct Case {
    const char* name;
    std::vector<SDL_WindowEventID> events;
    SDL_Keycode key;
  };
  const Case cases[] = {
      {"exposed", {SDL_WINDOWEVENT_EXPOSED}, SDLK_UNKNOWN},
      {"resized", {SDL_WINDOWEVENT_SIZE_CHANGED}, SDLK_UNKNOWN},
      {"shown", {SDL_WINDOWEVENT_SHOWN}, SDLK_UNKNOWN},
      {"restored", {SDL_WINDOWEVENT_RESTORED}, SDLK_UNKNOWN},
      {"fullscreen", {}, SDLK_F11},
      {"back from fullscreen", {}, SDLK_F11},
  };
  open();
  settle_quiet();
  for (const Case& c : cases) {
    const size_t before = frames();
    for (const SDL_WindowEventID id : c.events) push_window_event(id);
    if (c.key != SDLK_UNKNOWN) push_key(c.key);
    settle_quiet();
    EXPECT_GE(frames(), before + 1) << c.name << ": the unchanged picture was not painted again";
  }
  const size_t before = frames();
  settle_quiet();
  EXPECT_EQ(frames(), before) << "painted again with nothing asking";

  // Minimized, nothing is shown however the screen changes; restored, the window is painted.
  push_window_event(SDL_WINDOWEVENT_MINIMIZED);
  settle_quiet();
  machine.video.cell(0, 0).character = 'A';
  machine.video.touch();
  settle_quiet();
  EXPECT_EQ(frames(), before) << "a frame shown in a minimized window";
  push_window_event(SDL_WINDOWEVENT_RESTORED);
  settle_quiet();
  EXPECT_EQ(frames(), before + 1) << "the change made while minimized, shown on restoring";
}

TEST_F(Presenting, BlinkingTextAndTheCursorBlinkOnTime) {
  // The adapter's rates: the cursor changes every 8 of its 60 Hz frames, blinking text every 16.
  constexpr int64_t kCursorHalfUs = 133'333;
  constexpr int64_t kBlinkHalfUs = 266'667;
  constexpr int64_t kWatchUs = 900'000;
  struct Case {
    const char* name = nullptr;
    bool cursor = false;
    machine::TextCell cell;
    int64_t half_period_us = 0;  // 0: nothing on the screen changes
  };
  const Case cases[] = {
      {"nothing blinks", false, {'A', 0x07}, 0},
      {"the cursor", true, {'A', 0x07}, kCursorHalfUs},
      {"blinking text", false, {'A', 0x87}, kBlinkHalfUs},
      {"a blinking space changes no pixel", false, {' ', 0x87}, 0},
  };
  // The host's clock moves only as it sleeps, to when it would wake: each frame comes exactly
  // when the host decided to show it, however busy the machine running the test.
  int64_t clock_us = 1'000'000;
  options.stepped_clock_us = &clock_us;
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine::switch_mode(machine.video, machine::AdapterMode::Text80);
    machine.video.cursor_shown = c.cursor;
    machine.video.cursor_row = 10;
    machine.video.cursor_column = 10;
    machine.video.cell(3, 3) = c.cell;
    machine.video.touch();
    settle();
    shown.clear();
    const int64_t start_us = host->now_us();
    const int64_t end_us = start_us + kWatchUs;
    host->wait_until(end_us);
    EXPECT_EQ(host->now_us(), end_us) << "the wait ended at another time";
    // One frame at each change of phase, at that very moment, and no other.
    std::vector<int64_t> changes;
    if (c.half_period_us != 0) {
      for (int64_t at_us = (start_us / c.half_period_us + 1) * c.half_period_us; at_us <= end_us;
           at_us += c.half_period_us) {
        changes.push_back(at_us);
      }
    }
    EXPECT_EQ(shown, changes);
  }
}

// ---- What the window shows -------------------------------------------------------------------

// The host's window: the only one there is.
SDL_Window* the_window() {
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  }
  return nullptr;
}

struct Shown {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> xrgb;
};

// The window's pixels, as its renderer last drew them.
Shown window_picture() {
  Shown shown;
  SDL_Renderer* renderer = SDL_GetRenderer(the_window());
  if (!renderer || SDL_GetRendererOutputSize(renderer, &shown.width, &shown.height) != 0) {
    return shown;
  }
  shown.xrgb.resize(static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height));
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, shown.xrgb.data(),
                           shown.width * 4) != 0) {
    shown.xrgb.clear();
  }
  for (uint32_t& pixel : shown.xrgb) pixel &= 0xFFFFFF;
  return shown;
}

// The adapter's picture (with no cursor or blinking text) scaled in one go into a black window
// of that size.
std::vector<uint32_t> whole_picture(const machine::Video& video, int width, int height) {
  machine::Frame frame;
  machine::render_frame(video, true, true, frame);
  const Area area = picture_area(width, height);
  SharpScaler scaler;
  prepare_scaler(scaler, frame.width, frame.height, area.w, area.h);
  std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  scale_sharp(scaler, frame.xrgb.data(), {0, area.h},
              out.data() + static_cast<size_t>(area.y) * static_cast<size_t>(width) + area.x,
              width);
  return out;
}

int differing_pixels(const Shown& shown, const std::vector<uint32_t>& expected) {
  if (shown.xrgb.size() != expected.size()) return -1;
  int count = 0;
  for (size_t i = 0; i < expected.size(); ++i) count += shown.xrgb[i] != expected[i];
  return count;
}

TEST_F(Presenting, TheWindowShowsTheWholePictureAfterEveryKindOfChange) {
  open();
  std::minstd_rand random(7);
  const auto scribble = [&](int first_row, int rows) {
    for (int y = first_row; y < first_row + rows; ++y) {
      for (int x = 0; x < machine::kGraphicsWidth; ++x) {
        machine.video.pixel(x, y) = static_cast<uint8_t>(random() & 3);
      }
    }
    machine.video.touch();
  };
  const auto expect_whole_picture = [&](const char* after) {
    const Shown picture = window_picture();
    ASSERT_FALSE(picture.xrgb.empty()) << after << ": " << SDL_GetError();
    EXPECT_EQ(
        differing_pixels(picture, whole_picture(machine.video, picture.width, picture.height)), 0)
        << "pixels unlike the picture, after " << after << " in a " << picture.width << "x"
        << picture.height << " window";
  };

  machine::switch_mode(machine.video, machine::AdapterMode::Graphics320);
  machine.video.palette = 1;
  scribble(0, machine::kGraphicsHeight);
  settle();
  expect_whole_picture("a new mode");
  scribble(100, 3);
  settle();
  expect_whole_picture("a few rows changed");
  scribble(0, 1);
  scribble(199, 1);
  settle();
  expect_whole_picture("the first and last rows changed");

  push_window_event(SDL_WINDOWEVENT_MINIMIZED);
  settle();
  scribble(20, 2);
  settle();
  scribble(150, 1);
  settle();
  push_window_event(SDL_WINDOWEVENT_RESTORED);
  settle();
  expect_whole_picture("changes while minimized");

  SDL_SetWindowSize(the_window(), 517, 401);
  settle();
  expect_whole_picture("a resize");

  machine::switch_mode(machine.video, machine::AdapterMode::Text80);
  machine.video.cell(12, 30) = {'X', 0x1E};
  machine.video.touch();
  settle();
  expect_whole_picture("80 columns of text");
}

}  // namespace
}  // namespace sg::host
