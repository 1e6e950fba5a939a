// The window's renderer, chosen from the machine's devices and display before any is made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/sdl/renderer_choice.hpp"

namespace sg::host {
namespace {

// One row of the table below: the facts handed to the chooser and the path it must return. The
// name appears only in a failure message.
struct Case {
  const char* name;
  RenderingFacts facts;
  RendererPath expected;
};

// Builds the facts for an X11 session on the local display ":0" unless another is given, leaving
// the other fields at their defaults, so a row states only what sets it apart. Device names are
// relative to /dev, as in "dri/renderD128".
RenderingFacts x11(std::vector<std::string> devices, std::string display = ":0") {
  RenderingFacts facts;
  facts.video_driver = "x11";
  facts.x_display = std::move(display);
  facts.devices = std::move(devices);
  return facts;
}

// Takes the facts by value and returns the changed copy, so a row can alter one field within a
// single expression. The lambdas must capture nothing, since only those convert to a plain
// function pointer.
RenderingFacts with(RenderingFacts facts, void (*change)(RenderingFacts&)) {
  change(facts);
  return facts;
}

TEST(RendererChoice, FromTheDevicesTheDisplayAndThePlayersSetting) {
  using enum RendererPath;
  // The rows also fix which fact outweighs which. A render node gives Accelerated on ":1.0" or
  // "unix:0", but Software on "localhost:10.0", where a host name stands before the colon. A named
  // SDL_RENDER_DRIVER gives Asked even with no device or on a remote display, and Wayland and
  // kmsdrm give Accelerated with an empty device list.
  const std::vector<Case> cases = {
      {"no device at all", x11({}), Software},
      {"a render node", x11({"dri/card0", "dri/renderD128"}), Accelerated},
      {"a second GPU's render node only", x11({"dri/renderD129"}), Accelerated},
      {"a card node without a render node (a simple framebuffer)", x11({"dri/card0"}), Software},
      {"the folder of nodes by path, no render node", x11({"dri/by-path"}), Software},
      {"NVIDIA's driver", x11({"nvidia0", "nvidiactl", "nvidia-modeset"}), Accelerated},
      {"NVIDIA's control devices without a GPU", x11({"nvidiactl", "nvidia-uvm"}), Software},
      {"a name that only starts like a render node", x11({"dri/renderDx"}), Software},
      {"devices elsewhere in /dev", x11({"fb0", "video0", "renderD128"}), Software},
      {"a remote X display with a local GPU", x11({"dri/renderD128"}, "buildhost:0"), Software},
      {"a forwarded X display", x11({"dri/renderD128"}, "localhost:10.0"), Software},
      {"a local display by its socket", x11({"dri/renderD128"}, "unix:0"), Accelerated},
      {"a local display by its socket's path", x11({"dri/renderD128"}, "/tmp/.X11-unix/X0:0"),
       Accelerated},
      {"the first screen of a local display", x11({"dri/renderD128"}, ":1.0"), Accelerated},
      {"OpenGL told to draw in software",
       with(x11({"dri/renderD128"}), [](RenderingFacts& f) { f.gl_forced_software = true; }),
       Software},
      {"SDL_RENDER_DRIVER without a device",
       with(x11({}), [](RenderingFacts& f) { f.render_driver = "opengl"; }), Asked},
      {"SDL_RENDER_DRIVER on a remote display",
       with(x11({}, "far:0"), [](RenderingFacts& f) { f.render_driver = "software"; }), Asked},
      {"Wayland without a device (only OpenGL draws its windows)",
       with(x11({}), [](RenderingFacts& f) { f.video_driver = "wayland"; }), Accelerated},
      {"the console without a device",
       with(x11({}), [](RenderingFacts& f) { f.video_driver = "kmsdrm"; }), Accelerated},
  };
  for (const Case& c : cases) {
    const RendererChoice choice = choose_renderer(c.facts);
    // The chooser's own reason is printed too, so a failure shows which rule decided.
    EXPECT_EQ(choice.path, c.expected) << c.name << " (" << choice.why << ")";
  }
}

// This machine's facts: the player's settings from the environment, and only device files that
// exist (and may be opened) in /dev.
TEST(RendererChoice, FactsHereComeFromTheEnvironmentAndDev) {
  // Set before the facts are gathered; the last argument replaces a value the environment already
  // has.
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("DISPLAY", "far:0", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "true", 1);
  RenderingFacts facts = rendering_facts_here("x11");
  EXPECT_EQ(facts.render_driver, "software");
  EXPECT_EQ(facts.video_driver, "x11");
  EXPECT_EQ(facts.x_display, "far:0");
  EXPECT_TRUE(facts.gl_forced_software);
  // The devices differ from machine to machine, so only those listed are checked; an empty list
  // passes.
  for (const std::string& device : facts.devices) {
    EXPECT_EQ(access(("/dev/" + device).c_str(), R_OK | W_OK), 0) << device;
  }
  unsetenv("SDL_RENDER_DRIVER");
  setenv("LIBGL_ALWAYS_SOFTWARE", "0", 1);
  // Gathered afresh, because the earlier facts are a copy of the old environment. An unset driver
  // reads as empty, and "0" counts as not forced although the variable exists.
  facts = rendering_facts_here("x11");
  EXPECT_EQ(facts.render_driver, "");
  EXPECT_FALSE(facts.gl_forced_software);
}

}  // namespace
}  // namespace sg::host
