// The game in a real window, on a virtual X display of the test's own: the window opens, keys
// typed into it reach the game, F12 saves the screen, closing it ends the run, a game played in
// it replays headless to the same end; and with no display the program says how to run without
// one. Also the pure geometry of the picture in the window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/games.hpp"
#include "host/picture/scaling.hpp"
#include "host/support/x_display.hpp"
#include "support/files.hpp"

namespace sg::host {
namespace {

using namespace std::chrono_literals;
using namespace sg::host::testing;  // NOLINT(google-build-using-namespace): the tests' vocabulary

// ---- The geometry ------------------------------------------------------------------------------

TEST(PictureArea, IsTheLargest4By3AreaCentred) {
  struct Case {
    int w = 0, h = 0;
    Area expected;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},        // exactly 4:3
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
      {1000, 1000, {0, 125, 1000, 750}},   // tall: bars above and below
      {1001, 751, {0, 0, 1001, 751}},      // 750.75 rounds to the nearest row
      {0, 480, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picture_area(c.w, c.h), c.expected) << c.w << "x" << c.h;
  }
}

TEST(Prescale, EnlargesToAtLeastTheAreaWithinTheTextureLimit) {
  // 320x200 into 640x480: twice as wide exactly; 2.4 times as tall, so 3 before smoothing down.
  EXPECT_EQ(prescale_for(320, 200, {0, 0, 640, 480}, 0, 0), (Prescale{2, 3}));
  // 80 columns (640x200) into the same area: already wide enough.
  EXPECT_EQ(prescale_for(640, 200, {0, 0, 640, 480}, 0, 0), (Prescale{1, 3}));
  // Smaller than the frame: never below 1.
  EXPECT_EQ(prescale_for(320, 200, {0, 0, 200, 150}, 0, 0), (Prescale{1, 1}));
  // A 4K area with textures of at most 2048 pixels a side.
  EXPECT_EQ(prescale_for(320, 200, {0, 0, 2880, 2160}, 2048, 2048), (Prescale{6, 10}));
}

TEST(PictureArea, TakesTheShapeAsked) {
  // Square pixels: the 320x200 picture as 16:10.
  EXPECT_EQ(picture_area(640, 480, kSquarePixels), (Area{0, 40, 640, 400}));
  EXPECT_EQ(picture_area(1920, 1080, kSquarePixels), (Area{96, 0, 1728, 1080}));
}

TEST(IntegerArea, UsesWholeMultiplesInTheNearestShape) {
  struct Case {
    const char* name = nullptr;
    int frame_w = 0, frame_h = 0, out_w = 0, out_h = 0;
    Ratio ratio;
    Area expected;
  };
  const Case cases[] = {
      // 4:3 wants 320x200 pixels 5 wide to 6 tall.
      {"exactly 4:3 at 5x6", 320, 200, 1600, 1200, kFourThree, {0, 0, 1600, 1200}},
      {"3x4 (1.2) is within an eighth of 4:3",
       320,
       200,
       1280,
       960,
       kFourThree,
       {160, 80, 960, 800}},
      {"4x5 in a desktop of 1080 rows (1.28)",
       320,
       200,
       1920,
       1080,
       kFourThree,
       {320, 40, 1280, 1000}},
      {"no close shape fits: the closest, largest (3x3, 1.6)",
       320,
       200,
       960,
       720,
       kFourThree,
       {0, 60, 960, 600}},
      {"square pixels: the same whole number both ways",
       320,
       200,
       1024,
       768,
       kSquarePixels,
       {32, 84, 960, 600}},
      {"80 columns with square-pixel shape: half-wide pixels",
       640,
       200,
       1280,
       960,
       kSquarePixels,
       {0, 80, 1280, 800}},
      {"exactly the frame", 320, 200, 320, 240, kSquarePixels, {0, 20, 320, 200}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(integer_area(c.frame_w, c.frame_h, c.out_w, c.out_h, c.ratio), c.expected) << c.name;
  }
  EXPECT_EQ(integer_area(320, 200, 300, 200, kFourThree), picture_area(300, 200, kFourThree))
      << "smaller than the frame: no whole multiple fits, so the picture is scaled down";
}

TEST(DefaultWindowScale, LeavesRoomOnTheDesktop) {
  EXPECT_EQ(default_window_scale(1024, 768), 2);   // 640x480
  EXPECT_EQ(default_window_scale(1920, 1050), 3);  // 960x720
  EXPECT_EQ(default_window_scale(3840, 2100), 7);  // 2240x1680
  EXPECT_EQ(default_window_scale(320, 240), 1) << "never smaller than the picture itself";
}

using sg::testing::read_file;

int count_lines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// ---- Without a display -------------------------------------------------------------------------

TEST(WithoutADisplay, TheProgramEndsWithOneLineNamingHeadless) {
  const std::string err_path = std::string(SG_OUTPUT_DIR) + "/sdl_window_no_display.err";
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(err, 0);
  Process game({SG_BINARY}, environment_with({}), -1, err);
  close(err);
  const auto status = game.wait(20s);
  ASSERT_TRUE(status) << "the program kept running with nowhere to show itself";
  EXPECT_NE(*status, 0);
  const std::string message = read_file(err_path);
  EXPECT_EQ(count_lines(message), 1) << message;
  EXPECT_NE(message.find("--headless"), std::string::npos) << message;
}

// ---- In a window on a virtual display ----------------------------------------------------------

class InAWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!installed("Xvfb") || !installed("xdotool")) return;
    shared_display = new VirtualDisplay(1024, 768);
  }
  static void TearDownTestSuite() {
    delete shared_display;
    shared_display = nullptr;
  }
  void SetUp() override {
    if (!installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    if (!installed("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_FALSE(shared_display->name().empty()) << "the virtual display did not start";
  }

  // Without a sound card the audio device would fail; its fallback is not what these test.
  std::vector<std::string> env() const {
    return environment_with({"DISPLAY=" + shared_display->name(), "SDL_AUDIODRIVER=dummy"});
  }

  // Starts the game in a folder of the test's own (where screenshots and recordings go), its
  // output kept in files there.
  std::unique_ptr<Process> start_game(const std::vector<std::string>& extra = {},
                                      bool with_sound = false) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::string(SG_OUTPUT_DIR) + "/sdl_window/" + info->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    err_path_ = folder_ + "/stderr.txt";
    out_path_ = folder_ + "/stdout.txt";
    const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argv{SG_BINARY, "--pass-ms", "40"};
    if (!with_sound) argv.push_back("--mute");
    argv.insert(argv.end(), extra.begin(), extra.end());
    // Settings of each test's own, so that no window remembered by another test counts.
    // Kept games too: in the test's folder, never the user's.
    const std::string config = "XDG_CONFIG_HOME=" + folder_ + "/config";
    const std::string data = "XDG_DATA_HOME=" + folder_ + "/data";
    auto game = std::make_unique<Process>(
        argv,
        with_sound ? environment_with({config, data, "DISPLAY=" + shared_display->name()})
                   : environment_with({config, data, "DISPLAY=" + shared_display->name(),
                                       "SDL_AUDIODRIVER=dummy"}),
        out, err, -1, folder_);
    close(err);
    close(out);
    return game;
  }

  // The id of the game's visible window, once it is there.
  std::string find_window() {
    // xdotool's search gives up when a window it looks at goes meanwhile (one the game's
    // libraries open and close as they start): it is asked again.
    const auto deadline = Clock::now() + 20s;
    std::string id;
    while (id.find('\n') == std::string::npos && Clock::now() < deadline) {
      id = run_tool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Skyward Guard$"},
                    env(), 20s);
      if (id.empty()) std::this_thread::sleep_for(100ms);
    }
    const auto end = id.find('\n');
    return end == std::string::npos ? std::string() : id.substr(0, end);
  }

  // xdotool's status: it fails when the window is gone before the last key is released.
  int send_keys(const std::string& window, const std::vector<std::string>& keys) {
    return type_keys(env(), window, keys);
  }

  std::string errors() const { return read_file(err_path_); }
  std::string output() const { return read_file(out_path_); }

  static VirtualDisplay* shared_display;
  std::string folder_;
  std::string err_path_;
  std::string out_path_;
};

VirtualDisplay* InAWindow::shared_display = nullptr;

TEST_F(InAWindow, OpensAndClosingItEndsTheRunWithStatus0) {
  auto game = start_game();
  const std::string window = find_window();
  ASSERT_FALSE(window.empty()) << "no window named skyward-guard appeared\n" << errors();
  EXPECT_TRUE(game->running());
  // With no window manager on the virtual display, Alt+F4 reaches the window itself, which
  // closes as a desktop's close button would have it.
  send_keys(window, {"alt+F4"});
  const auto status = game->wait(60s);
  ASSERT_TRUE(status) << "the window was closed but the program runs on";
  EXPECT_EQ(*status, 0) << errors();
}

TEST_F(InAWindow, AnAudioDeviceThatCannotOpenIsReportedInOneLineOfOurOwn) {
  // With whatever sound the machine has (none, on a build server): the libraries beneath say
  // nothing of their own, and a device that fails is one line of ours.
  auto game = start_game({}, true);
  const std::string window = find_window();
  ASSERT_FALSE(window.empty()) << errors();
  game->signal(SIGTERM);
  ASSERT_TRUE(game->wait(60s));
  const std::string said = errors();
  EXPECT_LE(count_lines(said), 1) << said;
  if (!said.empty()) {
    EXPECT_EQ(said.rfind("skyward-guard: no audio device (", 0), 0U) << said;
  }
}

TEST_F(InAWindow, ATerminationSignalEndsTheRunFromAWait) {
  auto game = start_game();
  ASSERT_FALSE(find_window().empty()) << errors();
  game->signal(SIGTERM);
  const auto status = game->wait(60s);
  ASSERT_TRUE(status) << "SIGTERM did not end the run";
  EXPECT_EQ(*status, 128 + SIGTERM) << errors();
}

TEST_F(InAWindow, KeysTypedIntoTheWindowReachTheGame) {
  auto game = start_game();
  const std::string window = find_window();
  ASSERT_FALSE(window.empty()) << errors();
  // Typed during the intro, the keys wait in the key buffer for the handicap prompt. Window keys
  // reach nothing; Ctrl+C there ends the run as a fault does, which nothing else would do.
  ASSERT_EQ(send_keys(window, {"F12", "F11", "F11", "ctrl+c"}), 0) << "xdotool could not type";
  const auto status = game->wait(60s);
  ASSERT_TRUE(status) << "Ctrl+C did not reach the handicap prompt\n" << errors();
  EXPECT_EQ(*status, 1) << errors();
  EXPECT_NE(errors().find("*Break*"), std::string::npos) << errors();

  // F12 saved the screen as the adapter shows it, in the folder the game was started from, and
  // said where in one line.
  std::vector<std::string> shots;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    if (entry.path().filename().string().rfind("skyward-guard-", 0) == 0) {
      shots.push_back(entry.path().string());
    }
  }
  ASSERT_EQ(shots.size(), 1U) << output();
  EXPECT_EQ(output(), "skyward-guard: screenshot saved as " + shots[0] + "\n");
  EXPECT_TRUE(std::regex_search(shots[0], std::regex("/skyward-guard-\\d{8}-\\d{6}\\.png$")))
      << shots[0];
}

TEST_F(InAWindow, ShowsTheIntroAndTheYellowHandicapTitle) {
  if (!installed("xwd")) GTEST_SKIP() << "xwd is not installed";
  auto game = start_game();
  const std::string window = find_window();
  ASSERT_FALSE(window.empty()) << errors();
  // The emblem shows in one palette or the other, then the handicap screen's yellow title.
  const std::set<uint32_t> emblem_colours[] = {
      {xrgb(3), xrgb(5), xrgb(7)},  // cyan, magenta, light grey
      {xrgb(2), xrgb(4), xrgb(6)},  // green, red, brown
  };
  bool emblem = false;
  bool yellow = false;
  const auto deadline = Clock::now() + 60s;
  while (!yellow && Clock::now() < deadline && game->running()) {
    const std::vector<uint32_t> pixels = window_pixels(env(), window);
    const std::set<uint32_t> seen(pixels.begin(), pixels.end());
    for (const auto& colours : emblem_colours) {
      bool all = true;
      for (uint32_t c : colours) all = all && seen.count(c) != 0;
      emblem = emblem || all;
    }
    yellow = seen.count(xrgb(14)) != 0;
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_TRUE(emblem) << "the intro's emblem was never seen in its three colours";
  EXPECT_TRUE(yellow) << "the handicap screen's yellow title never appeared\n" << errors();
}

// A PNG's pixels as 0xRRGGBB, with its width; empty when it cannot be read.
std::vector<uint32_t> png_pixels(const std::string& path, uint32_t& width) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  width = image.width;
  std::vector<uint32_t> pixels;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
  }
  return pixels;
}

TEST_F(InAWindow, AGameRecordedInTheWindowReplaysHeadlessToTheSameEnd) {
  if (!installed("xwd")) GTEST_SKIP() << "xwd is not installed";
  // At scale 1, square pixels and whole multiples only, the window is 320x200 and shows the
  // adapter's frame pixel for pixel.
  auto game = start_game(
      {"--scale", "1", "--aspect", "1:1", "--integer-scaling", "on", "--record", "window.rec"});
  const std::string window = find_window();
  ASSERT_FALSE(window.empty()) << errors();
  ASSERT_FALSE(await_colour(env(), window, xrgb(14), 0.0001, *game, 60s).empty())
      << "the handicap screen never showed\n"
      << errors();
  // Handicap 0: the missiles all come down at once. Warhead 5 once the briefing shows (it
  // discards keys typed before), any key once the controls show, and a few moves and shots in
  // the battle once its skyline stands. Each screen is waited for, however busy the machine.
  const auto await_screen = [&](uint32_t colour, double share) {
    return !await_colour(env(), window, colour, share, *game, 60s).empty();
  };
  ASSERT_EQ(send_keys(window, {"0", "Return"}), 0);
  ASSERT_TRUE(await_screen(xrgb(5), 0.0001)) << "no briefing\n" << errors();
  ASSERT_EQ(send_keys(window, {"5"}), 0);
  ASSERT_TRUE(await_screen(xrgb(4), 0.0001)) << "no controls screen\n" << errors();
  ASSERT_EQ(send_keys(window, {"space"}), 0);
  ASSERT_TRUE(await_screen(xrgb(6), 0.05)) << "no battle\n" << errors();
  // Down to the lowest the sight goes, just above the second city, where the missiles aimed
  // at it must pass: a shot there again and again.
  std::vector<std::string> battle_keys(15, "Down");
  battle_keys.push_back("Left");
  for (int i = 0; i < 8; ++i) battle_keys.push_back("Escape");
  ASSERT_EQ(send_keys(window, battle_keys), 0);
  // Whether the shots save a city depends on when they come, which a busy machine decides: the
  // battle ends on the defeat screen (red) or the victory screen (light blue), either filling
  // most of the window, and both ask whether to play again.
  std::vector<uint32_t> defeat;
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (defeat.empty() && std::chrono::steady_clock::now() < deadline && game->running()) {
    std::vector<uint32_t> pixels = window_pixels(env(), window);
    for (const uint32_t colour : {xrgb(4), xrgb(9)}) {
      if (std::count(pixels.begin(), pixels.end(), colour) * 2 >=
          static_cast<std::ptrdiff_t>(pixels.size())) {
        defeat = pixels;
      }
    }
    if (defeat.empty()) std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(defeat.size(), 320U * 200U) << "no end screen in a 320x200 window\n" << errors();
  // The victory screen is shown once as its tune starts, before its last lines are written: the
  // picture taken is the one that stays, the same in three captures in a row.
  for (int same = 0, tries = 0; same < 2 && tries < 100; ++tries) {
    std::vector<uint32_t> again = window_pixels(env(), window);
    same = again == defeat ? same + 1 : 0;
    defeat = std::move(again);
  }
  ASSERT_EQ(defeat.size(), 320U * 200U) << errors();
  send_keys(window, {"n"});  // xdotool fails here as the window goes before the key comes up
  const auto status = game->wait(20s);
  ASSERT_TRUE(status) << "N did not end the game";
  ASSERT_EQ(*status, 0) << errors();

  // The window kept the game, with the recording to its end screen.
  const app::GameList kept = app::list_games(folder_ + "/data/skyward-guard/games");
  ASSERT_EQ(kept.games.size(), 1U);
  EXPECT_EQ(kept.games[0].handicap, 0);
  EXPECT_EQ(kept.games[0].warhead_size, 5);

  // The recording replayed twice, with the user's script where it stops: cut before its answer,
  // a picture of the defeat screen; whole, dumps of the end.
  const std::string recording = read_file(folder_ + "/window.rec");
  const size_t answer = recording.rfind("reads ");
  ASSERT_NE(answer, std::string::npos) << recording;
  std::ofstream(folder_ + "/cut.rec") << recording.substr(0, answer);
  std::ofstream(folder_ + "/at-defeat.script") << "until (Y/N) 600000\nshot defeat.png\n";
  std::ofstream(folder_ + "/at-end.script") << "end\nstate end.json\ntext end.txt\n";
  for (const char* replay : {"cut.rec", "window.rec"}) {
    int replay_status = -1;
    run_tool({SG_BINARY, "--headless", "--replay", replay, "--script",
              replay == std::string("cut.rec") ? "at-defeat.script" : "at-end.script"},
             environment_with({}), 60s, &replay_status, folder_);
    ASSERT_EQ(replay_status, 0) << replay << "\n" << recording;
  }

  // The end screen as the replay drew it is the one the window showed.
  uint32_t width = 0;
  const std::vector<uint32_t> replayed = png_pixels(folder_ + "/defeat.png", width);
  ASSERT_EQ(replayed.size(), 320U * 200U);
  ASSERT_EQ(width, 320U);
  int differing = 0;
  for (size_t y = 0; y < 200; ++y) {
    for (size_t x = 0; x < 320; ++x) {
      differing += replayed[y * 320 + x] != defeat[y * 320 + x];
    }
  }
  EXPECT_EQ(differing, 0) << "pixels of the replayed end screen unlike the window's";
  const std::string end = read_file(folder_ + "/end.json");
  EXPECT_NE(end.find("\"handicap\": 0,"), std::string::npos) << end;
  EXPECT_NE(end.find("\"warhead_size\": 5,"), std::string::npos) << end;
  EXPECT_NE(end.find("\"key_text\": \"n\""), std::string::npos) << end;
}

}  // namespace
}  // namespace sg::host
