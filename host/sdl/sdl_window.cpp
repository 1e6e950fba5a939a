// The window host's window: making it with its renderer, its size and place, and fullscreen.
#include <SDL.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "host/picture/scaling.hpp"
#include "host/sdl/renderer_choice.hpp"
#include "host/sdl/sdl_host_impl.hpp"
#include "host/sdl/window_geometry.hpp"
#include "host/sdl/window_icon.hpp"

namespace sg::host {
namespace {

constexpr const char* kWindowTitle = "Skyward Guard";

// The usable area of the display that holds the point, or of the first display.
Area usable_area(std::optional<WindowPoint> at) {
  int display = 0;
  if (at) {
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      SDL_Rect bounds{};
      const SDL_Point point{at->x, at->y};
      if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&point, &bounds)) {
        display = i;
        break;
      }
    }
  }
  SDL_Rect usable{0, 0, 1024, 768};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) SDL_GetDisplayBounds(display, &usable);
  return {usable.x, usable.y, usable.w, usable.h};
}

// Whether an OpenGL renderer is drawn by the processor (no graphics hardware, a virtual display).
bool drawn_by_software_gl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get_string) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = get_string(kGlRenderer);
  if (!name) return false;
  const std::string_view text(reinterpret_cast<const char*>(name));
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (text.find(software) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

bool SdlHost::create_window(std::string& error) {
  // Hidden until its renderer is settled, so that a second start does not flash on the screen.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options_.window.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ =
      SDL_CreateWindow(kWindowTitle, windowed_.x, windowed_.y, windowed_.w, windowed_.h, flags);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  set_window_icon(window_);
  SDL_SetWindowMinimumSize(window_, 160, 120);
  if (options_.window.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  return true;
}

// The window takes the picture's shape, so that it starts without bars (with whole-number
// scaling, the shape of whole multiples nearest it); a remembered window keeps its own.
WindowRect SdlHost::first_window_rect() const {
  const auto& remembered = options_.window.remembered;
  std::optional<WindowPoint> remembered_place;
  if (remembered && remembered->placed)
    remembered_place = WindowPoint{remembered->x, remembered->y};
  const Area usable = usable_area(remembered_place);
  const Ratio aspect = options_.window.aspect;
  WindowSize size;
  if (options_.window.scale > 0) {
    const int scale = fitting_scale(options_.window.scale, aspect.num, aspect.den,
                                    options_.window.integer_scaling, usable);
    if (scale < options_.window.scale) {
      std::fprintf(stderr,
                   "skyward-guard: --scale %d is larger than the desktop's usable area (%dx%d); "
                   "using --scale %d\n",
                   options_.window.scale, usable.w, usable.h, scale);
    }
    size = window_size_for(scale, aspect.num, aspect.den, options_.window.integer_scaling);
  } else if (remembered) {
    size = fit_size({remembered->w, remembered->h}, usable);
  } else {
    const int scale = fitting_scale(default_window_scale(usable.w, usable.h), aspect.num,
                                    aspect.den, options_.window.integer_scaling, usable);
    size = window_size_for(scale, aspect.num, aspect.den, options_.window.integer_scaling);
  }
  const WindowPoint place = place_window(size, usable, remembered_place);
  return {size.w, size.h, true, place.x, place.y};
}

// The window with a renderer: an accelerated one where the graphics hardware draws it, else
// SDL's own software renderer, chosen before any is made where the machine shows it has no such
// hardware.
bool SdlHost::create_window_and_renderer(std::string& error) {
  if (!create_window(error)) return false;
  const char* video_driver = SDL_GetCurrentVideoDriver();
  const RendererChoice choice =
      choose_renderer(rendering_facts_here(video_driver ? video_driver : ""));
  // The software renderer draws straight into the window's pixels, not through a texture of the
  // accelerated kind (which is what it falls back to when that is missing or slow).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (choice.path == RendererPath::Software) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!renderer_) {
    renderer_ = SDL_CreateRenderer(
        window_, -1,
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  }
  if (renderer_ && choice.path != RendererPath::Asked && drawn_by_software_gl(renderer_)) {
    // OpenGL drawn by the processor costs several times what SDL's own software renderer does
    // for this picture; start again without it.
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (!create_window(error)) return false;
  }
  if (!renderer_) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!renderer_) {
    error = SDL_GetError();
    return false;
  }
  SDL_GetRendererInfo(renderer_, &renderer_info_);
  painter_.emplace(renderer_, renderer_info_,
                   PaintOptions{options_.window.integer_scaling, options_.window.aspect,
                                options_.window.scanlines});
  return true;
}

WindowRect SdlHost::current_rect() const {
  WindowRect rect;
  rect.placed = true;
  SDL_GetWindowSize(window_, &rect.w, &rect.h);
  SDL_GetWindowPosition(window_, &rect.x, &rect.y);
  int top = 0;
  int left = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
    rect.x -= left;
    rect.y -= top;
  }
  return rect;
}

void SdlHost::toggle_fullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (!fullscreen) {
    windowed_ = current_rect();
    if (SDL_GetWindowBordersSize(window_, &windowed_frame_top_, &windowed_frame_left_, nullptr,
                                 nullptr) != 0) {
      windowed_frame_top_ = windowed_frame_left_ = 0;
    }
  }
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (fullscreen) {
    // Back to the size and place it had. A window manager would restore them itself; without
    // one the window keeps the whole screen's size inside while showing at its old size, its
    // picture enlarged and cut off.
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    // SDL places a shown window by its inside.
    SDL_SetWindowPosition(window_, windowed_.x + windowed_frame_left_,
                          windowed_.y + windowed_frame_top_);
  }
  SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
  force_present_ = true;
}

}  // namespace sg::host
