// The game and the X tools as child processes, on a virtual X display of the test's own: starting
// them, reading what they write, and the window's picture as the X server's dump tool gives it.
// Only the window tests include this; it needs no SDL.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/palette.hpp"

namespace sg::host::testing {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline bool installed(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    dir += '/';
    dir += program;
    if (access(dir.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// This process's environment without its display and settings folder, plus the given entries.
// The game's settings folder is always one of the tests' own, never the developer's: the one
// given, or else a shared one under the build's output.
inline std::vector<std::string> environment_with(const std::vector<std::string>& entries) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool dropped = false;
    for (const char* name :
         {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "XDG_CONFIG_HOME="}) {
      dropped = dropped || entry.rfind(name, 0) == 0;
    }
    if (!dropped) env.push_back(entry);
  }
  env.insert(env.end(), entries.begin(), entries.end());
  const bool own_config = std::any_of(entries.begin(), entries.end(), [](const std::string& s) {
    return s.rfind("XDG_CONFIG_HOME=", 0) == 0;
  });
  if (!own_config) {
    env.push_back(std::string("XDG_CONFIG_HOME=") + SG_OUTPUT_DIR + "/sdl_window/config");
  }
  return env;
}

// A child process that dies with the test, its output going to files or pipes of ours (or
// nowhere, given -1), started in `folder` when one is given.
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
      // Each list ends with a null pointer.
      std::vector<char*> args(argv.size() + 1, nullptr);
      for (std::size_t i = 0; i < argv.size(); ++i) args[i] = const_cast<char*>(argv[i].c_str());
      std::vector<char*> envp(env.size() + 1, nullptr);
      for (std::size_t i = 0; i < env.size(); ++i) envp[i] = const_cast<char*>(env[i].c_str());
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

  // A process that could not be started is not running.
  bool running() { return !poll_exit(); }
  // The exit status (128 + the signal that ended it), or nullopt if the process is still running
  // after the timeout.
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

// Runs a tool to its end (killing it after the timeout) and returns what it wrote; its exit
// status in `status` (-1 when it had to be killed).
inline std::string run_tool(const std::vector<std::string>& argv,
                            const std::vector<std::string>& env,
                            std::chrono::milliseconds timeout = 10s, int* status = nullptr,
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

// An X server on no screen at all, for the test alone: it picks a free display itself and writes
// its number to fd 3. Stopped with the object.
class VirtualDisplay {
 public:
  VirtualDisplay(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ =
        std::make_unique<Process>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen",
                                                           "0", screen, "-nolisten", "tcp"},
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
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (!server_) return;
    server_->signal(SIGTERM);
    server_->wait(5s);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }
  // Asks the server to end now, as a display that goes from under its clients.
  void end() {
    if (server_) server_->signal(SIGTERM);
  }

 private:
  std::unique_ptr<Process> server_;
  std::string name_;
};

// xdotool typing the keys into the window one after another; its status, which is not 0 when the
// window is gone before the last key is released.
inline int type_keys(const std::vector<std::string>& env, const std::string& window,
                     const std::vector<std::string>& keys) {
  std::vector<std::string> argv{"xdotool", "key", "--window", window, "--delay", "30"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  int status = -1;
  run_tool(argv, env, 10s, &status);
  return status;
}

// A picture from the X server's window dump tool as 0xRRGGBB pixels, row by row; empty unless it
// holds 32-bit pixels.
inline std::vector<uint32_t> xwd_pixels(const std::string& xwd) {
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

// The window's picture now.
inline std::vector<uint32_t> window_pixels(const std::vector<std::string>& env,
                                           const std::string& window) {
  return xwd_pixels(run_tool({"xwd", "-silent", "-id", window}, env, 10s));
}

// One of the adapter's sixteen colours as 0xRRGGBB.
inline uint32_t xrgb(uint8_t colour) {
  const machine::Rgb c = machine::kAdapterColours[colour];
  return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

// Waits, while the game runs, until the window shows that colour, on at least `share` of it;
// returns its pixels then (empty if it never did).
inline std::vector<uint32_t> await_colour(const std::vector<std::string>& env,
                                          const std::string& window, uint32_t colour, double share,
                                          Process& game, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline && game.running()) {
    std::vector<uint32_t> pixels = window_pixels(env, window);
    const auto count = std::count(pixels.begin(), pixels.end(), colour);
    if (count > 0 && static_cast<double>(count) >= share * static_cast<double>(pixels.size())) {
      return pixels;
    }
    std::this_thread::sleep_for(100ms);
  }
  return {};
}

}  // namespace sg::host::testing
