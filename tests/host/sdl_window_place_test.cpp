// The window as a player meets it, on a virtual X display of the test's own, with and without a
// window manager: its title and icon, a size the desktop holds with the title bar on the screen,
// whole-number scaling's shape, fullscreen left as it was, the settings file that remembers the
// window, and held arrows repeating at the host's steady rate. Also the pure decisions beneath.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/sdl/window_geometry.hpp"
#include "host/sdl/window_icon.hpp"
#include "host/support/x_display.hpp"
#include "support/files.hpp"

namespace sg::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sg::testing::read_file;
using namespace sg::host::testing;  // NOLINT(google-build-using-namespace): the tests' vocabulary

// ---- The pure decisions ------------------------------------------------------------------------

TEST(WindowSize, TakesThePicturesShapeOrTheNearestOfWholeMultiples) {
  struct Case {
    int scale = 0, num = 0, den = 0;
    bool integer = false;
    WindowSize expected;
  };
  const Case cases[] = {
      {3, 4, 3, false, {960, 720}},
      {2, 8, 5, false, {640, 400}},
      // Whole multiples of 320x200 nearest 4:3: pixels 3 by 4 (1.2) rather than 3 by 3 (1.6).
      {3, 4, 3, true, {960, 800}},
      {5, 4, 3, true, {1600, 1200}},  // 5 by 6: exactly 4:3
      {2, 4, 3, true, {640, 400}},    // 2 by 2 (1.6) is nearer than 2 by 3 (1.07)
      {1, 4, 3, true, {320, 200}},
      {3, 8, 5, true, {960, 600}},  // square pixels: the same number both ways
      {11, 4, 3, false, {3200, 2400}},
      {0, 4, 3, false, {320, 240}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_size_for(c.scale, c.num, c.den, c.integer), c.expected)
        << "scale " << c.scale << " " << c.num << ":" << c.den << (c.integer ? " whole" : "");
  }
}

TEST(WindowSize, AScaleIsLoweredToWhatTheUsableAreaHoldsWithTheFrame) {
  struct Case {
    const char* name = nullptr;
    int wanted = 0;
    bool integer = false;
    Area usable;
    int expected = 0;
  };
  const Case cases[] = {
      {"960x720 and its title bar fit 768 rows", 5, false, {0, 0, 1024, 768}, 3},
      {"fits: kept", 3, false, {0, 32, 1920, 1048}, 3},
      {"a panel takes rows", 3, false, {0, 0, 1024, 760}, 2},
      {"whole multiples are taller", 3, true, {0, 0, 1024, 768}, 2},
      {"1280x1024", 5, false, {0, 0, 1280, 1024}, 3},
      {"never below 1", 10, false, {0, 0, 320, 240}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitting_scale(c.wanted, 4, 3, c.integer, c.usable), c.expected) << c.name;
  }
  EXPECT_EQ(fit_size({2000, 1500}, {0, 0, 1024, 768}), (WindowSize{1016, 724}));
  EXPECT_EQ(fit_size({640, 480}, {0, 0, 1024, 768}), (WindowSize{640, 480}));
}

TEST(WindowPlace, KeepsTheTitleBarOnTheUsableArea) {
  struct Case {
    const char* name = nullptr;
    WindowSize size;
    Area usable;
    std::optional<WindowPoint> wanted;
    WindowPoint expected;
  };
  const Case cases[] = {
      // 640x480 in a frame of 4 a side and 40 on top: 648x524.
      {"centred with its frame", {640, 480}, {0, 0, 1024, 768}, {}, {188, 122}},
      {"centred on an area below a panel", {960, 720}, {0, 32, 1920, 1048}, {}, {476, 174}},
      {"where it was left", {640, 480}, {0, 0, 1024, 768}, WindowPoint{100, 80}, {100, 80}},
      {"off the top and left: moved on",
       {640, 480},
       {0, 0, 1024, 768},
       WindowPoint{-50, -50},
       {0, 0}},
      {"off the right and bottom: moved back",
       {640, 480},
       {0, 0, 1024, 768},
       WindowPoint{900, 700},
       {376, 244}},
      {"too large: its top-left on the area", {2000, 1500}, {0, 0, 1024, 768}, {}, {0, 0}},
      {"a second display to the right",
       {640, 480},
       {1920, 0, 1280, 1024},
       WindowPoint{1800, 10},
       {1920, 10}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(place_window(c.size, c.usable, c.wanted), c.expected) << c.name;
  }
}

// A PNG file's pixels as RGBA.
IconImage read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  IconImage out;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return {};
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

const std::string kIconFile = std::string(SG_TEST_DATA_DIR) + "/../../install/skyward-guard-48.png";

TEST(WindowIcon, IsTheProjectsDrawnIconBuiltIn) {
  const IconImage icon = window_icon_image();
  const IconImage drawn = read_png(kIconFile);
  ASSERT_EQ(drawn.width, 48) << kIconFile;
  EXPECT_EQ(icon.width, 48);
  EXPECT_EQ(icon.height, 48);
  EXPECT_TRUE(icon.rgba == drawn.rgba) << "the built-in icon is not the drawn one";
  int opaque = 0;
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) opaque += icon.rgba[i] == 255;
  EXPECT_GT(opaque, 48 * 48 / 4) << "an icon that is mostly see-through";
}

struct Geometry {
  int x = -1;
  int y = -1;
  int w = 0;
  int h = 0;
  bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.w << "x" << g.h << "+" << g.x << "+" << g.y;
}

// ---- On a virtual display
// ------------------------------------------------------------------------

constexpr int kScreenW = 1280;
constexpr int kScreenH = 1024;

// The display, with a window manager (Openbox) or none.
class WindowOnDesktop : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "xprop"}) {
      if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    if (managed() && !installed("openbox")) GTEST_SKIP() << "openbox is not installed";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::string(SG_OUTPUT_DIR) + "/sdl_window_place/" +
              std::regex_replace(info->name(), std::regex("/"), "_");
    fs::remove_all(folder_);
    fs::create_directories(folder_ + "/config/skyward-guard");
    display_ = std::make_unique<VirtualDisplay>(kScreenW, kScreenH);
    ASSERT_FALSE(display_->name().empty()) << "the virtual display did not start";
    if (managed()) {
      // Managing once it has named itself on the root window. On a busy machine it has been
      // seen to exit before managing: it is started again then, up to three times.
      const auto managing = [this] {
        return run_tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, tool_env())
                   .find("window id") != std::string::npos;
      };
      for (int attempt = 0; attempt < 3 && !managing(); ++attempt) {
        wm_ = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"},
                                        tool_env(), -1, -1);
        const auto deadline = Clock::now() + 10s;
        while (Clock::now() < deadline && wm_->running() && !managing()) {
          std::this_thread::sleep_for(50ms);
        }
      }
      ASSERT_TRUE(wm_ && wm_->running()) << "openbox did not start";
    }
  }
  void TearDown() override {
    game_.reset();
    if (wm_) wm_->signal(SIGTERM);
    if (wm_) wm_->wait(5s);
    wm_.reset();
    display_.reset();
  }

  bool managed() const { return GetParam(); }
  std::vector<std::string> tool_env() const {
    return environment_with({"DISPLAY=" + display_->name()});
  }
  std::string settings_file() const { return folder_ + "/config/skyward-guard/settings.conf"; }

  // Starts the game (without sound) with the settings folder of this test; returns its window.
  // `as` runs it through another program first (setpriv, to run as another user).
  std::string start_game(const std::vector<std::string>& extra = {},
                         const std::vector<std::string>& as = {}) {
    ++runs_;
    err_path_ = folder_ + "/stderr" + std::to_string(runs_) + ".txt";
    const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argv = as;
    argv.insert(argv.end(), {SG_BINARY, "--mute", "--pass-ms", "40"});
    argv.insert(argv.end(), extra.begin(), extra.end());
    game_ = std::make_unique<Process>(
        argv,
        environment_with({"DISPLAY=" + display_->name(), "SDL_AUDIODRIVER=dummy",
                          "XDG_CONFIG_HOME=" + folder_ + "/config"}),
        -1, err);
    close(err);
    const std::vector<std::string> search{"xdotool", "search", "--onlyvisible", "--name",
                                          "^Skyward Guard$"};
    std::vector<std::string> wait_for_it = search;
    wait_for_it.insert(wait_for_it.begin() + 2, "--sync");
    run_tool(wait_for_it, tool_env(), 20s);
    // Let the window manager settle it (frame, place) before it is looked at. The window that
    // shows first may be replaced by another (the host starts again without a slow renderer):
    // the one shown now, the newest, is the game's.
    // A busy machine may take longer over that: until a window shows again, if none does now.
    std::this_thread::sleep_for(managed() ? 700ms : 300ms);
    std::string id;
    const auto shown_by = Clock::now() + 20s;
    for (;;) {
      std::istringstream ids(run_tool(search, tool_env()));
      for (std::string line; std::getline(ids, line);) {
        if (!line.empty()) id = line;
      }
      if (!id.empty() || Clock::now() > shown_by || !game_->running()) break;
      std::this_thread::sleep_for(50ms);
    }
    // Under a window manager, keys go where it has put the focus: wait until that is the game's
    // window, and a moment longer for the window to take it.
    if (managed() && !id.empty()) {
      const auto deadline = Clock::now() + 5s;
      while (Clock::now() < deadline &&
             run_tool({"xdotool", "getwindowfocus"}, tool_env()) != id + "\n") {
        std::this_thread::sleep_for(50ms);
      }
      std::this_thread::sleep_for(300ms);
    }
    return id;
  }

  // Ends the game from outside, as closing the window does but without a key: xdotool's Alt+F4
  // can leave Alt held on the display when the window goes before the keys come up, and under
  // a window manager the next window would then take Alt for held. Its exit status.
  std::optional<int> close_game() {
    game_->signal(SIGTERM);
    return game_->wait(60s);
  }

  Geometry geometry(const std::string& window) {
    const std::string text =
        run_tool({"xdotool", "getwindowgeometry", "--shell", window}, tool_env());
    Geometry g;
    std::smatch m;
    if (std::regex_search(text, m, std::regex("X=(-?\\d+)"))) g.x = std::stoi(m[1]);
    if (std::regex_search(text, m, std::regex("Y=(-?\\d+)"))) g.y = std::stoi(m[1]);
    if (std::regex_search(text, m, std::regex("WIDTH=(\\d+)"))) g.w = std::stoi(m[1]);
    if (std::regex_search(text, m, std::regex("HEIGHT=(\\d+)"))) g.h = std::stoi(m[1]);
    return g;
  }

  // The window manager's frame around the window: left, right, top, bottom (none without one).
  std::vector<int> frame_extents(const std::string& window) {
    const std::string text = run_tool({"xprop", "-id", window, "_NET_FRAME_EXTENTS"}, tool_env());
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("= (\\d+), (\\d+), (\\d+), (\\d+)"))) {
      return {0, 0, 0, 0};
    }
    return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
  }

  std::vector<uint32_t> pixels(const std::string& window) {
    return window_pixels(tool_env(), window);
  }

  // Waits for the handicap screen, whose yellow title stays put.
  bool await_handicap_screen(const std::string& window) {
    return !await_colour(tool_env(), window, xrgb(14), 0, *game_, 60s).empty();
  }

  std::string errors() const { return read_file(err_path_); }

  std::string folder_;
  std::string err_path_;
  int runs_ = 0;
  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<Process> wm_;
  std::unique_ptr<Process> game_;
};

std::string with_or_without(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "UnderOpenbox" : "WithoutAWindowManager";
}
INSTANTIATE_TEST_SUITE_P(Desktop, WindowOnDesktop, ::testing::Bool(), with_or_without);

TEST_P(WindowOnDesktop, IsTitledSkywardGuardWithTheDrawnIcon) {
  const std::string window = start_game();
  ASSERT_FALSE(window.empty()) << "no window titled Skyward Guard\n" << errors();
  // The icon as the desktop gets it: width, height, then ARGB pixels, one a number.
  const std::string text =
      run_tool({"xprop", "-notype", "-id", window, "32c", "_NET_WM_ICON"}, tool_env());
  std::vector<uint32_t> numbers;
  const std::regex number("\\d+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
       it != std::sregex_iterator(); ++it) {
    numbers.push_back(static_cast<uint32_t>(std::stoul(it->str())));
  }
  ASSERT_GE(numbers.size(), 2U + 48 * 48) << text.substr(0, 200);
  EXPECT_EQ(numbers[0], 48U);
  EXPECT_EQ(numbers[1], 48U);
  const IconImage drawn = read_png(kIconFile);
  ASSERT_EQ(drawn.rgba.size(), 48U * 48 * 4);
  int differing = 0;
  for (std::size_t i = 0; i < 48 * 48; ++i) {
    const uint8_t* p = &drawn.rgba[i * 4];
    const uint32_t argb = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    differing += numbers[2 + i] != argb;
  }
  EXPECT_EQ(differing, 0) << "pixels of the window's icon unlike the drawn icon's";
  EXPECT_EQ(close_game(), 128 + SIGTERM) << errors();
}

TEST_P(WindowOnDesktop, AScaleTooLargeIsLoweredWithOneLineAndTheTitleBarStaysOnScreen) {
  const std::string window = start_game({"--scale", "5"});
  ASSERT_FALSE(window.empty()) << errors();
  const Geometry g = geometry(window);
  EXPECT_EQ(g.w, 960);
  EXPECT_EQ(g.h, 720);
  const std::vector<int> frame = frame_extents(window);
  EXPECT_GE(g.y - frame[2], 0) << "the title bar is above the screen: " << g;
  EXPECT_LE(g.y + g.h + frame[3], kScreenH) << g;
  EXPECT_EQ(close_game(), 128 + SIGTERM);
  EXPECT_EQ(errors(),
            "skyward-guard: --scale 5 is larger than the desktop's usable area (1280x1024); "
            "using --scale 3\n");
}

TEST_P(WindowOnDesktop, AWindowLeftOffTheScreenOpensWithItsTitleBarOnIt) {
  std::ofstream(settings_file()) << "window = 640x480-500-400\n";
  const std::string window = start_game();
  ASSERT_FALSE(window.empty()) << errors();
  const Geometry g = geometry(window);
  const std::vector<int> frame = frame_extents(window);
  EXPECT_EQ(g.w, 640);
  EXPECT_EQ(g.h, 480);
  EXPECT_GE(g.y - frame[2], 0) << g;
  EXPECT_GE(g.x - frame[0], 0) << g;
  EXPECT_EQ(close_game(), 128 + SIGTERM) << errors();
}

TEST_P(WindowOnDesktop, WholeNumberScalingOpensInTheShapeOfWholeMultiples) {
  const std::string window = start_game({"--integer-scaling", "on", "--scale", "3"});
  ASSERT_FALSE(window.empty()) << errors();
  EXPECT_EQ(geometry(window), (Geometry{geometry(window).x, geometry(window).y, 960, 800}));
  // Pixels 3 by 4 fill it: the picture reaches the window's edges, no bars.
  ASSERT_TRUE(await_handicap_screen(window)) << errors();
  const std::vector<uint32_t> p = pixels(window);
  ASSERT_EQ(p.size(), 960U * 800U);
  const auto yellow = std::count(p.begin(), p.end(), xrgb(14));
  // The title's yellow in whole 3x4 blocks.
  EXPECT_EQ(yellow % 12, 0) << yellow;
  EXPECT_GT(yellow, 0);
  EXPECT_EQ(close_game(), 128 + SIGTERM) << errors();
}

TEST_P(WindowOnDesktop, LeavingFullscreenGivesBackTheWindowsSizePlaceAndPicture) {
  const std::string window = start_game({"--scale", "2"});
  ASSERT_FALSE(window.empty()) << errors();
  ASSERT_TRUE(await_handicap_screen(window)) << errors();
  const Geometry before = geometry(window);
  const std::vector<uint32_t> shown = pixels(window);
  run_tool({"xdotool", "key", "--window", window, "F11"}, tool_env());
  std::this_thread::sleep_for(1500ms);
  if (managed()) {
    EXPECT_EQ(geometry(window), (Geometry{0, 0, kScreenW, kScreenH})) << "not fullscreen";
  }
  run_tool({"xdotool", "key", "--window", window, "F11"}, tool_env());
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(geometry(window), before);
  const std::vector<uint32_t> back = pixels(window);
  ASSERT_EQ(back.size(), shown.size());
  int differing = 0;
  for (std::size_t i = 0; i < back.size(); ++i) differing += back[i] != shown[i];
  // The blinking of one line of the screen aside, the same picture, not an enlarged part of it.
  EXPECT_LT(differing, static_cast<int>(back.size() / 50))
      << differing << " of " << back.size() << " pixels changed";
  EXPECT_EQ(close_game(), 128 + SIGTERM) << errors();
}

TEST_P(WindowOnDesktop, TheSettingsFileRemembersTheWindowBetweenRuns) {
  std::string mine = "# my own\nvolume = 30   # quiet\n\nscanlines = off\n";
  std::ofstream(settings_file()) << mine;
  std::string window = start_game();
  ASSERT_FALSE(window.empty()) << errors();
  run_tool({"xdotool", "windowsize", "--sync", window, "700", "500"}, tool_env());
  run_tool({"xdotool", "windowmove", "--sync", window, "100", "80"}, tool_env());
  std::this_thread::sleep_for(500ms);
  const Geometry left = geometry(window);
  EXPECT_EQ(left.w, 700);
  EXPECT_EQ(left.h, 500);
  // The player edits the file while the window is open: the edit stays.
  mine += "mute = on   # added while it ran\n";
  std::ofstream(settings_file()) << mine;
  ASSERT_EQ(close_game(), 128 + SIGTERM) << errors();
  const std::string written = read_file(settings_file());
  EXPECT_EQ(written.rfind(mine, 0), 0U) << "the player's lines were not kept first\n" << written;
  EXPECT_NE(written.find("\nwindow = 700x500+"), std::string::npos) << written;
  EXPECT_EQ(written.find("fullscreen"), std::string::npos) << "not changed, yet written\n"
                                                           << written;

  // Opened again as it was left; then closed in fullscreen.
  window = start_game();
  ASSERT_FALSE(window.empty()) << errors();
  EXPECT_EQ(geometry(window), left);
  run_tool({"xdotool", "key", "--window", window, "F11"}, tool_env());
  std::this_thread::sleep_for(1000ms);
  ASSERT_EQ(close_game(), 128 + SIGTERM) << errors();
  const std::string fullscreen = read_file(settings_file());
  EXPECT_NE(fullscreen.find("\nfullscreen = on\n"), std::string::npos) << fullscreen;
  EXPECT_NE(fullscreen.find("\nwindow = 700x500+"), std::string::npos)
      << "the size to come back to is the window's, not the screen's\n"
      << fullscreen;
  EXPECT_EQ(fullscreen.rfind(mine, 0), 0U) << fullscreen;

  if (managed()) {
    // Opens in fullscreen, and leaving it gives back the remembered window.
    window = start_game();
    ASSERT_FALSE(window.empty()) << errors();
    EXPECT_EQ(geometry(window), (Geometry{0, 0, kScreenW, kScreenH}));
    run_tool({"xdotool", "key", "--window", window, "F11"}, tool_env());
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(geometry(window), left);
    EXPECT_EQ(close_game(), 128 + SIGTERM) << errors();
  }
}

// A settings file the player cannot read (left owned by root after a run with sudo) is not
// replaced when the window closes: every line of it would be lost. Run as "nobody" when the
// tests run as root.
TEST_P(WindowOnDesktop, ASettingsFileThatCannotBeReadIsNotReplaced) {
  if (managed()) GTEST_SKIP() << "the settings file does not depend on the window manager";
  const std::string mine = "# my own\nvolume = 30\nwindow = 640x480+10+10\n";
  std::ofstream(settings_file()) << mine;
  ASSERT_EQ(chmod(settings_file().c_str(), 0600), 0);
  // Its folder is open to the player, so that a new file could be renamed over it.
  ASSERT_EQ(chmod((folder_ + "/config/skyward-guard").c_str(), 0777), 0);
  ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
  std::vector<std::string> as;
  if (geteuid() == 0) {
    as = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  } else {
    ASSERT_EQ(chmod(settings_file().c_str(), 0), 0);
  }
  const std::string window = start_game({}, as);
  ASSERT_FALSE(window.empty()) << errors();
  run_tool({"xdotool", "windowsize", "--sync", window, "700", "500"}, tool_env());
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(close_game(), 128 + SIGTERM) << errors();
  ASSERT_EQ(chmod(settings_file().c_str(), 0644), 0);
  EXPECT_EQ(read_file(settings_file()), mine) << errors();
  EXPECT_NE(errors().find("the window's size and place will not be kept"), std::string::npos)
      << errors();
}

// The reads (the program's looks at the keyboard) at which a right arrow went into the key
// buffer, from a recording.
std::vector<int64_t> right_arrow_reads(const std::string& recording) {
  std::vector<int64_t> at;
  int64_t reads = 0;
  std::istringstream lines(recording);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("reads ", 0) == 0) reads = std::stoll(line.substr(6));
    if (line == "key right") at.push_back(reads);
  }
  return at;
}

TEST_P(WindowOnDesktop, AHeldArrowRepeatsAtTheHostsRateNotTheDesktops) {
  if (managed()) GTEST_SKIP() << "the keyboard's repeat does not depend on the window manager";
  for (const bool desktop : {false, true}) {
    const std::string recording = folder_ + (desktop ? "/desktop.rec" : "/host.rec");
    std::vector<std::string> args{"--record", recording};
    if (desktop) args.insert(args.end(), {"--key-repeat", "desktop"});
    const std::string window = start_game(args);
    ASSERT_FALSE(window.empty()) << errors();
    ASSERT_TRUE(await_handicap_screen(window)) << errors();
    // Handicap 5, warhead 9, any key: a battle, which reads the keyboard once a pass.
    const auto type = [&](const std::vector<std::string>& keys) {
      type_keys(tool_env(), window, keys);
    };
    // Each screen waited for, however busy the machine: the briefing (magenta title) discards
    // keys typed before it, the controls (red arrows) take any key, the battle shows its skyline.
    const auto await_screen = [&](uint32_t colour, double share) {
      return !await_colour(tool_env(), window, colour, share, *game_, 60s).empty();
    };
    type({"5", "Return"});
    ASSERT_TRUE(await_screen(xrgb(5), 0.0001)) << "no briefing\n" << errors();
    type({"9"});
    ASSERT_TRUE(await_screen(xrgb(4), 0.0001)) << "no controls screen\n" << errors();
    type({"space"});
    ASSERT_TRUE(await_screen(xrgb(6), 0.05)) << "no battle\n" << errors();
    // Held as a player holds it: through the X server, which repeats it as a desktop would.
    run_tool({"xdotool", "windowfocus", "--sync", window}, tool_env());
    run_tool({"xdotool", "keydown", "Right"}, tool_env());
    std::this_thread::sleep_for(1200ms);
    run_tool({"xdotool", "keyup", "Right"}, tool_env());
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(close_game(), 128 + SIGTERM) << errors();
    const std::vector<int64_t> at = right_arrow_reads(read_file(recording));
    std::string seen;
    for (const int64_t r : at) {
      seen += ' ';
      seen += std::to_string(r);
    }
    SCOPED_TRACE((desktop ? "desktop:" : "host:") + seen);
    ASSERT_GE(at.size(), 3U);
    // The battle looks at the keyboard about once every 40 ms pass while no key waits, twice a
    // pass while one does: the reads are a rough clock.
    if (!desktop) {
      // The first repeat after 250 ms, then one a pass, the desktop's own repeats left out: over
      // 1.2 s, about 1 + 1 + 950 / 40 presses.
      EXPECT_GE(at[1] - at[0], 5);
      EXPECT_LE(at[1] - at[0], 10);
      // The repeats keep real time: where a busy machine makes the program read late, two may
      // come to one pass and none to the next, but they never run ahead of the passes, as the
      // desktop's own repeats typed as well would (any five presses span four reads at least).
      for (std::size_t i = 5; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 4], 4) << "presses faster than one a pass, from press " << i - 4;
      }
      EXPECT_GE(at.size(), 20U);
      EXPECT_LE(at.size(), 32U);
    } else {
      // The X server's own: 660 ms to the first repeat.
      EXPECT_GE(at[1] - at[0], 14);
    }
  }
}

}  // namespace
}  // namespace sg::host
