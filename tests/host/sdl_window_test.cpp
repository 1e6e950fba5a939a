// The game in a real window, on a virtual X display of the test's own: the window opens, keys
// typed into it reach the game, F12 saves the screen, closing it ends the run, a game played in
// it replays headless to the same end; and with no display the program says how to run without
// one. Also the pure geometry of the picture in the window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/scaling.hpp"
#include "machine/palette.hpp"
#include "support/files.hpp"

extern char** environ;

namespace sg::host {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---- The geometry ------------------------------------------------------------------------------

TEST(PictureArea, IsTheLargest4By3AreaCentred) {
  struct Case {
    int w, h;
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
    const char* name;
    int frame_w, frame_h, out_w, out_h;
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

// ---- Processes ---------------------------------------------------------------------------------

bool installed(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The environment of this process without any display, plus the given settings; the game's
// settings file is one of the tests' own, never the developer's.
std::vector<std::string> environment_with(const std::vector<std::string>& settings) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        entry.rfind("SDL_VIDEODRIVER=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0) {
      continue;
    }
    env.push_back(entry);
  }
  env.insert(env.end(), settings.begin(), settings.end());
  const bool own_config = std::any_of(settings.begin(), settings.end(), [](const std::string& s) {
    return s.rfind("XDG_CONFIG_HOME=", 0) == 0;
  });
  if (!own_config) {
    env.push_back(std::string("XDG_CONFIG_HOME=") + SG_OUTPUT_DIR + "/sdl_window/config");
  }
  return env;
}

// A child process that dies with the test, its output going to files or pipes of ours.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdout_fd,
          int stderr_fd, int fd3 = -1, const std::string& folder = "") {
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
      const int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, 0);
      dup2(stdout_fd >= 0 ? stdout_fd : null_fd, 1);
      dup2(stderr_fd >= 0 ? stderr_fd : null_fd, 2);
      if (fd3 >= 0) dup2(fd3, 3);
      for (int fd = 4; fd < 256; ++fd) close(fd);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      std::vector<char*> envp;
      for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      execvpe(args[0], args.data(), envp.data());
      _exit(127);
    }
  }
  ~Process() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool running() {
    poll_exit();
    return !status_;
  }
  // The exit status, or nullopt if the process is still running after the timeout.
  std::optional<int> wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!poll_exit() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    return status_;
  }
  void signal(int number) { kill(pid_, number); }

 private:
  bool poll_exit() {
    if (status_ || pid_ <= 0) return true;
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a tool to its end (killing it after the timeout) and returns what it wrote.
std::string run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     std::chrono::milliseconds timeout, int* status = nullptr,
                     const std::string& folder = "") {
  int out[2];
  if (pipe(out) != 0) return {};
  Process p(argv, env, out[1], -1, -1, folder);
  close(out[1]);
  std::string text;
  const auto deadline = Clock::now() + timeout;
  char buffer[65536];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd fd{out[0], POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  const auto result = p.wait(1s);
  if (status) *status = result.value_or(-1);
  return text;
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
    int fds[2];
    if (pipe(fds) != 0) return;
    // The server picks a free display itself and writes its number to fd 3.
    server_ =
        new Process({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                    environment_with({}), -1, -1, fds[1]);
    close(fds[1]);
    std::string number;
    pollfd fd{fds[0], POLLIN, 0};
    char buffer[32];
    while (number.find('\n') == std::string::npos && poll(&fd, 1, 10'000) > 0) {
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (!number.empty()) display_ = ":" + number;
  }
  static void TearDownTestSuite() {
    if (server_) server_->signal(SIGTERM);
    if (server_) server_->wait(5s);
    delete server_;
    server_ = nullptr;
    display_.clear();
  }
  void SetUp() override {
    if (!installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    if (!installed("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_FALSE(display_.empty()) << "the virtual display did not start";
  }

  // Without a sound card the audio device would fail; its fallback is not what these test.
  std::vector<std::string> env() const {
    return environment_with({"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"});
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
    const std::string config = "XDG_CONFIG_HOME=" + folder_ + "/config";
    auto game = std::make_unique<Process>(
        argv,
        with_sound ? environment_with({config, "DISPLAY=" + display_})
                   : environment_with({config, "DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"}),
        out, err, -1, folder_);
    close(err);
    close(out);
    return game;
  }

  // The id of the game's visible window, once it is there.
  std::string find_window() {
    std::string id = run_tool(
        {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Skyward Guard$"}, env(), 20s);
    const auto end = id.find('\n');
    return end == std::string::npos ? std::string() : id.substr(0, end);
  }

  // xdotool's status: it fails when the window is gone before the last key is released.
  int send_keys(const std::string& window, const std::vector<std::string>& keys) {
    std::vector<std::string> argv{"xdotool", "key", "--window", window, "--delay", "30"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    int status = -1;
    run_tool(argv, env(), 10s, &status);
    return status;
  }

  std::string errors() const { return read_file(err_path_); }
  std::string output() const { return read_file(out_path_); }

  static Process* server_;
  static std::string display_;
  std::string folder_;
  std::string err_path_;
  std::string out_path_;
};

Process* InAWindow::server_ = nullptr;
std::string InAWindow::display_;

TEST_F(InAWindow, OpensAndClosingItEndsTheRunWithStatus0) {
  auto game = start_game();
  const std::string window = find_window();
  ASSERT_FALSE(window.empty()) << "no window named skyward-guard appeared\n" << errors();
  EXPECT_TRUE(game->running());
  // With no window manager on the virtual display, Alt+F4 reaches the window itself, which
  // closes as a desktop's close button would have it.
  send_keys(window, {"alt+F4"});
  const auto status = game->wait(10s);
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
  ASSERT_TRUE(game->wait(5s));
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
  const auto status = game->wait(5s);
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

// The window's picture, taken by the X server's window dump tool, as 0xRRGGBB pixels.
std::vector<uint32_t> window_pixels(const std::string& xwd) {
  const auto field = [&](std::size_t index) -> uint32_t {
    const std::size_t at = index * 4;
    if (at + 4 > xwd.size()) return 0;
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(xwd[at + i]);
    return v;
  };
  const uint32_t header_size = field(0);
  const uint32_t height = field(5);
  const uint32_t byte_order = field(7);
  const uint32_t bits_per_pixel = field(11);
  const uint32_t bytes_per_line = field(12);
  const uint32_t colours = field(19);
  const uint32_t width = field(20);
  const std::size_t start = header_size + std::size_t{colours} * 12;
  std::vector<uint32_t> pixels;
  if (bits_per_pixel != 32 || start + std::size_t{height} * bytes_per_line > xwd.size()) {
    return pixels;
  }
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const auto* p =
          reinterpret_cast<const unsigned char*>(xwd.data() + start + y * bytes_per_line + x * 4);
      const uint32_t v = byte_order == 0 ? (p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24)
                                         : (uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]);
      pixels.push_back(v & 0xFFFFFF);
    }
  }
  return pixels;
}

uint32_t xrgb(uint8_t colour) {
  const machine::Rgb c = machine::kAdapterColours[colour];
  return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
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
    const std::vector<uint32_t> pixels =
        window_pixels(run_tool({"xwd", "-silent", "-id", window}, env(), 10s));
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

// Waits until at least `share` of the window shows that colour; returns its pixels then.
std::vector<uint32_t> await_colour(const std::vector<std::string>& env, const std::string& window,
                                   uint32_t colour, double share, Process& game,
                                   std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline && game.running()) {
    std::vector<uint32_t> pixels =
        window_pixels(run_tool({"xwd", "-silent", "-id", window}, env, 10s));
    const auto count = std::count(pixels.begin(), pixels.end(), colour);
    if (!pixels.empty() &&
        static_cast<double>(count) >= share * static_cast<double>(pixels.size())) {
      return pixels;
    }
    std::this_thread::sleep_for(100ms);
  }
  return {};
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
  // Handicap 0: the missiles all come down at once. Warhead 5 after the briefing has been
  // written (it discards keys typed before), any key, and a few moves and shots in the battle.
  ASSERT_EQ(send_keys(window, {"0", "Return"}), 0);
  std::this_thread::sleep_for(1500ms);
  ASSERT_EQ(send_keys(window, {"5"}), 0);
  std::this_thread::sleep_for(1000ms);
  ASSERT_EQ(send_keys(window, {"space"}), 0);
  std::this_thread::sleep_for(1500ms);
  // Down to the lowest the sight goes, just above the second city, where the missiles aimed
  // at it must pass: a shot there again and again.
  std::vector<std::string> battle_keys(15, "Down");
  battle_keys.push_back("Left");
  for (int i = 0; i < 8; ++i) battle_keys.push_back("Escape");
  ASSERT_EQ(send_keys(window, battle_keys), 0);
  // The defeat screen's red fills most of the window.
  const std::vector<uint32_t> defeat = await_colour(env(), window, xrgb(4), 0.5, *game, 120s);
  ASSERT_EQ(defeat.size(), 320U * 200U) << "no defeat screen in a 320x200 window\n" << errors();
  send_keys(window, {"n"});  // xdotool fails here as the window goes before the key comes up
  const auto status = game->wait(20s);
  ASSERT_TRUE(status) << "N did not end the game";
  ASSERT_EQ(*status, 0) << errors();

  // The recording, with a picture of the defeat screen before its answer and dumps of the end.
  std::string recording = read_file(folder_ + "/window.rec");
  const size_t answer = recording.rfind("reads ");
  ASSERT_NE(answer, std::string::npos) << recording;
  recording.insert(answer, "until DEMOTED 600000\nshot defeat.png\n");
  recording += "end\nstate end.json\ntext end.txt\n";
  std::ofstream(folder_ + "/replay.rec") << recording;
  int replay_status = -1;
  run_tool({SG_BINARY, "--headless", "--replay", "replay.rec"}, environment_with({}), 60s,
           &replay_status, folder_);
  ASSERT_EQ(replay_status, 0) << recording;

  // The defeat screen as the replay drew it is the one the window showed.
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
  EXPECT_EQ(differing, 0) << "pixels of the replayed defeat screen unlike the window's";
  const std::string end = read_file(folder_ + "/end.json");
  EXPECT_NE(end.find("\"handicap\": 0,"), std::string::npos) << end;
  EXPECT_NE(end.find("\"warhead_size\": 5,"), std::string::npos) << end;
  EXPECT_NE(end.find("\"key_text\": \"n\""), std::string::npos) << end;
}

}  // namespace
}  // namespace sg::host
