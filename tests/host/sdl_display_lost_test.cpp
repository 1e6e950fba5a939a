// The display gone from under the window: the X server ending, or cutting the program off (as it
// does when another client kills the window's client). The run ends as on a hang-up: status
// 128+SIGHUP, the recording with its quit, the window's place kept in the settings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/support/x_display.hpp"
#include "support/files.hpp"

namespace sg::host {
namespace {

using namespace std::chrono_literals;
using namespace sg::host::testing;  // NOLINT(google-build-using-namespace): the tests' vocabulary
using sg::testing::read_file;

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
    VirtualDisplay display(1024, 768);
    ASSERT_FALSE(display.name().empty()) << "no X server";
    const std::vector<std::string> env =
        environment_with({"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy",
                          "XDG_CONFIG_HOME=" + (folder / "config").string()});
    const int err = open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Process game({SG_BINARY, "--mute", "--record", "run.rec"}, env, -1, err, -1, folder.string());
    close(err);
    const std::string window = run_tool(
        {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Skyward Guard$"}, env, 20s);
    ASSERT_FALSE(window.empty()) << read_file(folder / "stderr.txt");
    if (c.server_ends) {
      display.end();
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
  }
}

}  // namespace
}  // namespace sg::host
