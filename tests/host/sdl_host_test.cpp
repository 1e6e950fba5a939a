// The window host in this process, on SDL's display-less driver: game controllers (a virtual one,
// plugged in and out), pause, screenshots, recording and replay, and the muted start, all through
// the host's own event handling.
#include "host/sdl/sdl_host.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "host/recording/read_recording.hpp"
#include "host/recording/record.hpp"
#include "host/sdl/overlay.hpp"
#include "host/sdl/screenshot.hpp"
#include "host/support/sdl_events.hpp"
#include "machine/font.hpp"
#include "machine/machine.hpp"
#include "machine/render.hpp"
#include "machine/scan_codes.hpp"
#include "support/files.hpp"

namespace sg::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using machine::Key;
using testing::key_event;
using testing::push_key;
using testing::push_window_event;
using testing::window_event;

using sg::testing::read_file;

// The screenshot tests count the matching files in this folder, so they rely on it holding none
// when they begin.
fs::path test_dir() {
  return sg::testing::test_dir("sdl_host");
}

// Each test fills in the options, calls open(), pushes SDL events or moves the virtual controller,
// and lets the host take them in with a poll or a wait. What came through is then read from the
// machine's key queue, not from the host.
class WindowHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // A window nobody sees, chosen on purpose; controllers heard without the keyboard focus,
    // which that driver never gives.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Muted by default, so no test opens an audio device.
    options.window.mute = true;
    options.window.scale = 1;
  }
  // Closes the host while the machine and the options it was opened with still exist.
  void TearDown() override { host.reset(); }

  // Opens the host with the options as they stand now, so a test sets its options first.
  void open() {
    std::string error;
    host = open_sdl_host(machine, options, error);
    ASSERT_TRUE(host) << error;
  }

  // Empties the queue as it reads, so each call gives only the keys typed since the last one.
  // Called for its effect alone, it throws away keys a test does not want to count.
  std::vector<Key> taken_keys() {
    std::vector<Key> keys;
    while (const auto key = machine.keys.pop()) keys.push_back(*key);
    return keys;
  }

  machine::Machine machine;
  SdlOptions options;
  // Null until open() and again after a reset, so a test can close one host and open another on
  // the same machine.
  std::unique_ptr<machine::Host> host;
};

// ---- Game controllers --------------------------------------------------------------------------

class VirtualPad {
 public:
  // Needs SDL's joystick support running, which is why the tests call open() before making a pad.
  // Failure is not thrown but left as a null joystick, for attached() to report.
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // The enum's end markers serve as the counts, so every controller axis and button value is a
    // valid index for axis() and button() below.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // This is a device index, negative on failure. It is good for opening the joystick at once,
    // but it can shift as devices come and go, so unplug() does not rely on it.
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
  }
  ~VirtualPad() { unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  bool attached() const { return joystick_ != nullptr; }
  // Sets the state only. The host learns of it at its next poll, so a press and release with no
  // poll between them would go unseen.
  void button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
  }
  void axis(SDL_GameControllerAxis a, int16_t value) {
    SDL_JoystickSetVirtualAxis(joystick_, a, value);
  }
  // Does nothing the second time, so a test may unplug the pad itself and leave the destructor to
  // run after it.
  void unplug() {
    if (!joystick_) return;
    // The instance id stays with the device while its index may change. It has to be read before
    // the joystick is closed, and the loop then looks up the index the device has now.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }

 private:
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

TEST_F(WindowHost, AControllerPluggedInTypesIntoTheKeyBuffer) {
  open();
  VirtualPad pad;
  ASSERT_TRUE(pad.attached()) << SDL_GetError();
  host->poll_keys();  // the host hears of the new controller and opens it
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  host->poll_keys();
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  // The virtual controller's state is read as it stands at each poll, so a press must last one.
  pad.button(SDL_CONTROLLER_BUTTON_START, true);
  host->poll_keys();
  pad.button(SDL_CONTROLLER_BUTTON_START, false);
  // Negative is up on SDL's vertical axis; -30000 is close to the end of the range at -32768, so
  // it is well clear of the centre.
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -30'000);
  host->poll_keys();
  EXPECT_EQ(taken_keys(),
            (std::vector<Key>{{27, 1}, {13, 28}, {0, machine::code(machine::Scan::Up)}}))
      << "A is Esc, Start is Enter, the stick pushed up is the up arrow";

  // Held, the stick repeats while the program waits.
  host->wait_until(host->now_us() + 700'000);
  host->poll_keys();
  const std::vector<Key> repeats = taken_keys();
  EXPECT_GE(repeats.size(), 2U) << "the delay is 500 ms, then a repeat every 50 ms";
  for (const Key& key : repeats) EXPECT_EQ(key, (Key{0, machine::code(machine::Scan::Up)}));
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  host->poll_keys();
  // Drops the arrows typed up to the moment the stick was centred, so the check below sees only
  // later ones. The 200 ms that follow would hold about four repeats if the stick still counted as
  // held.
  taken_keys();
  host->wait_until(host->now_us() + 200'000);
  host->poll_keys();
  EXPECT_TRUE(taken_keys().empty()) << "let go, the stick types nothing more";

  // Unplugged and another plugged in: the new one plays.
  pad.unplug();
  // Lets the host take in the removal before another controller appears.
  host->poll_keys();
  VirtualPad other;
  ASSERT_TRUE(other.attached()) << SDL_GetError();
  host->poll_keys();
  other.button(SDL_CONTROLLER_BUTTON_Y, true);
  host->poll_keys();
  EXPECT_EQ(taken_keys(), (std::vector<Key>{{'y', 21}}));
}

// ---- Pause -------------------------------------------------------------------------------------

// Pushes the events from another thread after the delays, while the host is held in a pause.
void push_later(const std::vector<std::pair<std::chrono::milliseconds, SDL_Event>>& events) {
  for (const auto& [delay, event] : events) {
    // The delays add up, each counted from the event before it: 150 ms and then 250 ms puts the
    // second event at 400 ms.
    std::this_thread::sleep_for(delay);
    // SDL_PushEvent wants a pointer to a non-const event and copies it into the queue, so a local
    // copy is enough.
    SDL_Event pushed = event;
    SDL_PushEvent(&pushed);
  }
}

TEST_F(WindowHost, PauseStopsTheClockTheTonesAndTheKeys) {
  open();
  // By the scale of the muted test below, where a length of 100 lasts about 172 ms, 65535 lasts
  // about 113 seconds. The tone cannot run out during the test and pass for a paused one.
  machine.tones.enqueue({65535, 1000});  // a tone of nearly two minutes
  // Gets the tone under way before the three clocks are read: the player's cycles, the machine's
  // time and the real time.
  host->wait_until(host->now_us() + 20'000);
  const int64_t cycles_before = machine.tones.now_cycles();
  const int64_t before_us = host->now_us();
  const auto real_before = Clock::now();

  push_key(SDLK_PAUSE);
  // While paused: a key that must reach nothing, then Pause again.
  std::thread resumer(push_later, std::vector<std::pair<std::chrono::milliseconds, SDL_Event>>{
                                      {150ms, key_event(SDLK_a)}, {250ms, key_event(SDLK_PAUSE)}});
  // Only 10 ms of machine time are asked for, but the Pause already queued stops that clock, so
  // the call should come back after roughly 410 ms of real time.
  host->wait_until(before_us + 10'000);
  // The thread must be joined before its object goes away, or the program would be terminated.
  resumer.join();
  const auto real_us =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - real_before).count();
  const int64_t machine_us = host->now_us() - before_us;
  const int64_t cycles = machine.tones.now_cycles() - cycles_before;

  EXPECT_GE(real_us, 400'000) << "the wait went on while paused";
  // About 400 ms of real time pass with the machine's clock standing still, so a gap of 300 ms
  // leaves 100 ms of slack.
  EXPECT_LT(machine_us, real_us - 300'000) << "the machine's clock stood still while paused";
  // The sound is rendered a little ahead of the machine's clock, further when a busy machine
  // feeds it late; a player that ran on through the pause would be 400 ms ahead.
  EXPECT_LT(cycles * 1'000'000 / machine::kTimerHz, machine_us + 150'000)
      << "the tone player stood still with it";
  host->poll_keys();
  EXPECT_TRUE(taken_keys().empty()) << "a key typed while paused reaches nothing";
  push_key(SDLK_b);
  host->poll_keys();
  EXPECT_EQ(taken_keys(), (std::vector<Key>{{'b', 48}})) << "after the pause, keys play again";
}

// Runs the same loss and return of focus twice, with the option off and on, and tells the two
// apart by how far real time runs ahead of the machine's.
TEST_F(WindowHost, LosingTheFocusPausesOnlyWhenAskedTo) {
  for (const bool asked : {false, true}) {
    options.window.pause_on_focus_loss = asked;
    open();
    // Takes in what opening the window may have queued, before the clocks are read.
    host->poll_keys();
    const int64_t before_us = host->now_us();
    const auto real_before = Clock::now();
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    std::thread back(push_later, std::vector<std::pair<std::chrono::milliseconds, SDL_Event>>{
                                     {300ms, window_event(SDL_WINDOWEVENT_FOCUS_GAINED)}});
    // Without a pause both clocks advance about 350 ms and the gap is near zero. With one, the
    // machine stands still for about 300 ms and the wait takes about 650 ms of real time. The
    // limit of 200 ms lies between the two.
    host->wait_until(before_us + 350'000);
    back.join();
    const auto real_us =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - real_before).count();
    const int64_t machine_us = host->now_us() - before_us;
    if (asked) {
      EXPECT_GE(real_us - machine_us, 200'000) << "paused until the focus came back";
    } else {
      EXPECT_LT(real_us - machine_us, 200'000) << "the game went on without the focus";
    }
    // Closes this host so that the next round opens a new one with the other setting.
    host.reset();
  }
}

// ---- Screenshots -------------------------------------------------------------------------------

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> png_size(const std::string& png) {
  // The size fields end at byte 24, so anything shorter cannot be read. {0, 0} matches no expected
  // size, so a bad file fails the comparison instead of stopping the test.
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
  const auto field = [&](size_t at) {
    uint32_t v = 0;
    // PNG stores numbers with the high byte first: 00 00 02 80 gives 0x280, which is 640. The cast
    // keeps a byte of 0x80 or more from being extended as a negative number.
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  return {field(16), field(20)};
}

// Goes by prefix and extension, so other files in the folder do not count. Directory order is
// unspecified, hence the sort.
std::vector<fs::path> screenshots_in(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("skyward-guard-", 0) == 0 && entry.path().extension() == ".png") {
      found.push_back(entry.path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST_F(WindowHost, F12SavesTheScreenAtItsOwnResolutionInTheCurrentFolder) {
  const fs::path dir = test_dir();
  const fs::path was = fs::current_path();
  // The current folder belongs to the whole process, so it is put back before the first assertion
  // that could leave the test early.
  fs::current_path(dir);
  open();
  ::testing::internal::CaptureStdout();
  push_key(SDLK_F12);  // the 80-column text screen the machine starts in
  host->poll_keys();
  // A different screen size from the text screen's 640 by 200, so the two pictures can be told
  // apart by their headers.
  machine::switch_mode(machine.video, machine::AdapterMode::Graphics320);
  machine.video.pixel(5, 5) = 3;
  machine.video.touch();
  push_key(SDLK_F12);
  host->poll_keys();
  const std::string said = ::testing::internal::GetCapturedStdout();
  fs::current_path(was);

  const std::vector<fs::path> shots = screenshots_in(dir);
  ASSERT_EQ(shots.size(), 2U) << said;
  // Taken within a second, the second gets -2; across a second boundary, its own time.
  std::set<std::pair<uint32_t, uint32_t>> sizes;
  for (const fs::path& shot : shots) {
    sizes.insert(png_size(read_file(shot)));
    EXPECT_NE(said.find(shot.string()), std::string::npos) << "each save names its file: " << said;
  }
  // A set, because the sorted names are not in the order taken: "-2.png" sorts before ".png", as
  // '-' comes before '.'.
  EXPECT_EQ(sizes, (std::set<std::pair<uint32_t, uint32_t>>{{640, 200}, {320, 200}}));
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << "one line each: " << said;
  EXPECT_TRUE(taken_keys().empty()) << "F12 types nothing";
}

// ---- Recording and replay ----------------------------------------------------------------------

TEST_F(WindowHost, RecordsTheKeysWithTheReadsBeforeThemAndEachTimeOfDay) {
  const fs::path dir = test_dir();
  std::string error;
  auto recorder = Recorder::open((dir / "run.txt").string(), error);
  ASSERT_TRUE(recorder) << error;
  // Set before open(), which passes the options to the host.
  options.recorder = recorder.get();
  open();
  push_key(SDLK_3);
  host->poll_keys();  // read 1 finds the 3
  host->poll_keys();
  host->poll_keys();
  const machine::TimeOfDay time = host->time_of_day();
  push_key(SDLK_RETURN);
  host->poll_keys();  // read 4 finds Enter
  // Lines are written as they happen, not at the end.
  const std::string text = read_file(dir / "run.txt");
  // Skips the first line and compares the rest. The 3 is found by the first read, so no count
  // precedes it; three reads are then done when the time is asked for. Enter comes at the fourth
  // read, with still three before it, so no new count is written.
  EXPECT_EQ(text.substr(text.find('\n') + 1),
            "key 3\nreads 3\nclock " + clock_text(time) + "\nkey enter\n");
}

TEST_F(WindowHost, AReplayDeliversItsKeysAtTheirReadsAndIgnoresTheKeyboard) {
  std::string error;
  // The counts run from the start, not from the line before. After two reads the third finds a,
  // the fourth finds b once the time has been asked for, and with four done the fifth finds c.
  options.replay = read_recording(
      "reads 2\nkey a\nclock 07:08:09.10\nkey b\nreads 3\nclock 23:59:58.99\nreads 4\nkey c\n",
      error);
  ASSERT_TRUE(options.replay) << error;
  open();
  push_key(SDLK_x);  // live keys are not the recording's
  host->poll_keys();
  host->poll_keys();
  EXPECT_TRUE(taken_keys().empty()) << "nothing before read 2, and the live x never";
  host->poll_keys();
  EXPECT_EQ(taken_keys(), (std::vector<Key>{{'a', 30}})) << "b waits for the time of day";
  const machine::TimeOfDay first = host->time_of_day();
  EXPECT_EQ(clock_text(first), "07:08:09.10");
  host->poll_keys();
  EXPECT_EQ(taken_keys(), (std::vector<Key>{{'b', 48}}));
  EXPECT_EQ(clock_text(host->time_of_day()), "23:59:58.99");
  host->poll_keys();
  EXPECT_EQ(taken_keys(), (std::vector<Key>{{'c', 46}}));
  // Run out: the keyboard has the game again.
  host->wait_for_input();
  push_key(SDLK_z);
  host->poll_keys();
  EXPECT_EQ(taken_keys(), (std::vector<Key>{{'z', 44}}));
}

// ---- Sound -------------------------------------------------------------------------------------

TEST_F(WindowHost, MutedItOpensNoAudioDeviceAndStillKeepsTheTonesTime) {
  open();
  // SDL_WasInit gives back the bits of the subsystems that are running, so zero means audio was
  // not started.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0U) << "nothing to hear: no device opened";
  machine.tones.enqueue({100, 1000});  // about 172 ms
  // With no device asking for sound, the host itself has to move the tone player on, or this
  // condition would never come true.
  host->wait_for_tones([](const machine::TonePlayer& t) { return !t.sounding(); });
  EXPECT_GE(host->now_us(), 150'000) << "the tone took its time on the wall clock";
}

TEST_F(WindowHost, TheLogOfStartedTonesDoesNotPileUp) {
  open();
  machine.tones.enqueue({10, 1000});
  // By the scale above this tone lasts about 17 ms, so it has started and ended well within the
  // wait.
  host->wait_until(host->now_us() + 1'100'000);
  EXPECT_TRUE(machine.tones.take_started().empty())
      << "only the headless host reads the log, so the window empties it";
}

}  // namespace
}  // namespace sg::host

namespace sg::host {
namespace {

// std::tm counts years from 1900 and months from 0, so 126 and 0 come out as 202601. The number 1
// adds nothing to the name; from 2 on it is appended without padding.
TEST(ScreenshotName, IsTheDateAndTimeAndANumberForTheSecondPictureOn) {
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 2;
  when.tm_hour = 3;
  when.tm_min = 4;
  when.tm_sec = 5;
  EXPECT_EQ(screenshot_name(when, 1), "skyward-guard-20260102-030405.png");
  EXPECT_EQ(screenshot_name(when, 2), "skyward-guard-20260102-030405-2.png");
  EXPECT_EQ(screenshot_name(when, 11), "skyward-guard-20260102-030405-11.png");
}

TEST(SaveScreenshot, NeverReplacesAFileAndLeavesNothingWhenItFails) {
  const fs::path dir = test_dir();
  std::tm when{};
  when.tm_year = 126;
  when.tm_mday = 1;
  machine::Video video;
  machine::Frame frame;
  machine::render_frame(video, true, true, frame);
  // Takes the first name. The temporary stream closes at the end of the statement, so the text is
  // in the file before the save is tried.
  std::ofstream(dir / screenshot_name(when, 1)) << "someone else's";
  std::string saved;
  std::string error;
  ASSERT_TRUE(save_screenshot(frame, dir.string(), when, saved, error)) << error;
  EXPECT_EQ(saved, (dir / screenshot_name(when, 2)).string());
  EXPECT_EQ(read_file(dir / screenshot_name(when, 1)), "someone else's");

  // A folder that does not exist is an error and is not created; the message has to name it.
  EXPECT_FALSE(save_screenshot(frame, (dir / "missing").string(), when, saved, error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  machine::Frame empty;  // nothing a PNG can hold: the claimed name is given back
  EXPECT_FALSE(save_screenshot(empty, dir.string(), when, saved, error));
  // The two are the file written by hand and the one good save, so neither failure left a picture
  // behind.
  EXPECT_EQ(screenshots_in(dir).size(), 2U);
}

TEST(OverlayImage, IsTheFontsGlyphsInWhiteOnADarkBox) {
  const OverlayImage image = overlay_image("P!");
  ASSERT_EQ(image.width, 2 * 8 + 2 * kOverlayPadding);
  ASSERT_EQ(image.height, 8 + 2 * kOverlayPadding);
  // The second character is the one checked, so the 8 pixels of advance past the first are tested
  // too.
  const auto& glyph = machine::kFont['!'];
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      // The high bit is the leftmost pixel: column 0 tests 0x80 and column 7 tests 0x01.
      const bool ink = (glyph[static_cast<size_t>(row)] & (0x80 >> column)) != 0;
      const uint32_t pixel = image.argb[static_cast<size_t>((kOverlayPadding + row) * image.width +
                                                            kOverlayPadding + 8 + column)];
      EXPECT_EQ(pixel, ink ? kOverlayInk : kOverlayBox) << row << "," << column;
    }
  }
  EXPECT_EQ(image.argb.front(), kOverlayBox) << "the padding is box";
}

}  // namespace
}  // namespace sg::host
