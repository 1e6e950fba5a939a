// The display gone from under the window: the X server ending, or cutting the program off (as it
// does when another client kills the window's client). The run ends as on a hang-up: status
// 128+SIGHUP, the recording with its quit, the window's place kept in the settings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/support/x_display.hpp"
#include "support/files.hpp"

namespace sg::host {
namespace {

using namespace std::chrono_literals;
using namespace sg::host::testing;  // NOLINT(google-build-using-namespace): the tests' vocabulary
using sg::testing::read_file;

// An X server of the test's own, which the test can end.
struct OwnDisplay {
  std::unique_ptr<Process> server;
  std::string name;
};

OwnDisplay start_display() {
  OwnDisplay display;
  int fds[2];
  if (pipe(fds) != 0) return display;
  display.server =
      std::make_unique<Process>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                                         "1024x768x24", "-nolisten", "tcp"},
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
  if (!number.empty()) display.name = ":" + number;
  return display;
}

TEST(TheDisplayLost, EndsTheRunAsAHangUpKeepingTheRecordingAndTheSettings) {
  if (!installed("Xvfb") || !installed("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  struct Case {
    const char* name;
    bool server_ends;  // else another client has the window's client cut off
  };
  const Case cases[] = {{"the X server ends", true}, {"the window's client killed", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = sg::testing::test_dir("display_lost");
    OwnDisplay display = start_display();
    ASSERT_FALSE(display.name.empty()) << "no X server";
    const std::vector<std::string> env =
        environment_with({"DISPLAY=" + display.name, "SDL_AUDIODRIVER=dummy",
                          "XDG_CONFIG_HOME=" + (folder / "config").string()});
    const int err = open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Process game({SG_BINARY, "--mute", "--record", "run.rec"}, env, -1, err, -1, folder.string());
    close(err);
    const std::string window = run_tool(
        {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Skyward Guard$"}, env, 20s);
    ASSERT_FALSE(window.empty()) << read_file(folder / "stderr.txt");
    if (c.server_ends) {
      display.server->signal(SIGTERM);
    } else {
      run_tool({"xdotool", "windowkill", window.substr(0, window.find('\n'))}, env, 10s);
    }
    const auto status = game.wait(20s);
    ASSERT_TRUE(status) << "the program runs on without its display";
    EXPECT_EQ(*status, 128 + SIGHUP) << read_file(folder / "stderr.txt");
    const std::string said = read_file(folder / "stderr.txt");
    EXPECT_NE(said.find("skyward-guard: the display has gone"), std::string::npos) << said;
    const std::string recording = read_file(folder / "run.rec");
    ASSERT_GE(recording.size(), 5U);
    EXPECT_EQ(recording.substr(recording.size() - 5), "quit\n") << recording;
    const std::string settings = read_file(folder / "config/skyward-guard/settings.conf");
    EXPECT_NE(settings.find("\nwindow = "), std::string::npos) << settings;
    if (display.server) display.server->signal(SIGTERM);
  }
}

}  // namespace
}  // namespace sg::host
