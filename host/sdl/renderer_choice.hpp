// Which renderer the window starts with, decided before any is made: where no graphics hardware
// can draw it, loading an OpenGL driver only to find it drawn by the processor costs the start-up
// a few hundred milliseconds and tens of megabytes that stay loaded.
#pragma once

#include <string>
#include <vector>

namespace sg::host {

// What the choice looks at: the player's own setting, the display, and the device files that an
// accelerated renderer would draw through.
struct RenderingFacts {
  std::string render_driver;        // SDL_RENDER_DRIVER, empty when not set
  std::string video_driver;         // SDL's video driver in use: "x11", "wayland", "kmsdrm", ...
  std::string x_display;            // DISPLAY, for the x11 driver
  bool gl_forced_software = false;  // LIBGL_ALWAYS_SOFTWARE asks OpenGL to draw in software
  // The graphics device files this process may open for reading and writing, named relative to
  // /dev: "dri/renderD128", "dri/card0", "nvidia0", "nvidiactl".
  std::vector<std::string> devices;
};

enum class RendererPath {
  // SDL_RENDER_DRIVER names one: SDL makes that renderer (and falls back as it does).
  Asked,
  // The accelerated renderer, dropped for SDL's software renderer where OpenGL turns out to be
  // drawn by the processor after all.
  Accelerated,
  // SDL's software renderer straight away.
  Software,
};

struct RendererChoice {
  RendererPath path = RendererPath::Accelerated;
  const char* why = "";  // a few words, for the diagnostics
};

// The choice for those facts.
RendererChoice choose_renderer(const RenderingFacts& facts);

// The facts of this machine, for SDL's video driver in use.
RenderingFacts rendering_facts_here(const std::string& video_driver);

}  // namespace sg::host
