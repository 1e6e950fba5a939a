// The game in a real window, on a virtual X display of the test's own: the window opens, keys
// typed into it reach the game, closing it ends the run; and with no display the program says
// how to run without one. Also the pure geometry of the picture in the window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/sdl/scaling.hpp"
#include "machine/palette.hpp"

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

// The environment of this process without any display, plus the given settings.
std::vector<std::string> environment_with(const std::vector<std::string>& settings) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        entry.rfind("SDL_VIDEODRIVER=", 0) == 0) {
      continue;
    }
    env.push_back(entry);
  }
  env.insert(env.end(), settings.begin(), settings.end());
  return env;
}

// A child process that dies with the test, its output going to files or pipes of ours.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdout_fd,
          int stderr_fd, int fd3 = -1) {
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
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
                     std::chrono::milliseconds timeout, int* status = nullptr) {
  int out[2];
  if (pipe(out) != 0) return {};
  Process p(argv, env, out[1], -1);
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

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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

  // Starts the game, its error output kept in a file named after the test.
  std::unique_ptr<Process> start_game() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    err_path_ = std::string(SG_OUTPUT_DIR) + "/sdl_window_" + info->name() + ".err";
    const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    auto game = std::make_unique<Process>(
        std::vector<std::string>{SG_BINARY, "--mute", "--pass-ms", "40"}, env(), -1, err);
    close(err);
    return game;
  }

  // The id of the game's visible window, once it is there.
  std::string find_window() {
    std::string id = run_tool(
        {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^skyward-guard$"}, env(), 20s);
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

  static Process* server_;
  static std::string display_;
  std::string err_path_;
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

}  // namespace
}  // namespace sg::host
