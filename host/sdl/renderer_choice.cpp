// Which renderer the window starts with: SDL's software renderer where nothing but the processor
// would draw OpenGL, the accelerated one elsewhere.
#include "host/sdl/renderer_choice.hpp"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace sg::host {
namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// A device an accelerated renderer draws through: a DRM render node (every kernel graphics
// driver that can draw offers one; a card node alone is a display without a drawing engine, as
// in a virtual machine's simple framebuffer), or one of NVIDIA's own driver's devices.
bool draws(std::string_view device) {
  constexpr std::string_view kRenderNode = "dri/renderD";
  constexpr std::string_view kNvidia = "nvidia";
  if (device.substr(0, kRenderNode.size()) == kRenderNode) {
    return all_digits(device.substr(kRenderNode.size()));
  }
  if (device.substr(0, kNvidia.size()) == kNvidia) return all_digits(device.substr(kNvidia.size()));
  return false;
}

// An X display reached over the network ("host:0", and "localhost:10" as a secure shell forwards
// it): OpenGL there is drawn far away or not at all, while the software renderer's picture goes
// over as plain images. ":0", "unix:0" and a socket's path are this machine's.
bool remote_x_display(std::string_view display) {
  const size_t colon = display.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view host = display.substr(0, colon);
  return host != "unix" && host.front() != '/';
}

bool truthy(const char* value) {
  if (!value) return false;
  const std::string_view text(value);
  return text == "1" || text == "true" || text == "yes" || text == "y";
}

// Adds the entries of folder whose names start with prefix and that this process may open,
// each named as shown then its name.
void add_devices(const std::string& folder, std::string_view prefix, const std::string& shown,
                 std::vector<std::string>& devices) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name.substr(0, prefix.size()) != prefix || name == "." || name == "..") continue;
    if (access((folder + "/" + entry->d_name).c_str(), R_OK | W_OK) != 0) continue;
    devices.push_back(shown + entry->d_name);
  }
  closedir(dir);
}

}  // namespace

RendererChoice choose_renderer(const RenderingFacts& facts) {
  if (!facts.render_driver.empty()) return {RendererPath::Asked, "SDL_RENDER_DRIVER is set"};
  // Elsewhere SDL's software renderer has no window pixels of its own to draw into.
  if (facts.video_driver != "x11") {
    return {RendererPath::Accelerated, "a video driver other than X11"};
  }
  if (remote_x_display(facts.x_display)) return {RendererPath::Software, "a remote X display"};
  if (facts.gl_forced_software) {
    return {RendererPath::Software, "LIBGL_ALWAYS_SOFTWARE is set"};
  }
  if (std::any_of(facts.devices.begin(), facts.devices.end(),
                  [](const std::string& device) { return draws(device); })) {
    return {RendererPath::Accelerated, "a graphics device"};
  }
  return {RendererPath::Software, "no graphics device"};
}

RenderingFacts rendering_facts_here(const std::string& video_driver) {
  RenderingFacts facts;
  const char* render_driver = std::getenv("SDL_RENDER_DRIVER");
  const char* display = std::getenv("DISPLAY");
  facts.render_driver = render_driver ? render_driver : "";
  facts.video_driver = video_driver;
  facts.x_display = display ? display : "";
  facts.gl_forced_software = truthy(std::getenv("LIBGL_ALWAYS_SOFTWARE"));
  add_devices("/dev/dri", "", "dri/", facts.devices);
  add_devices("/dev", "nvidia", "", facts.devices);
  return facts;
}

}  // namespace sg::host
