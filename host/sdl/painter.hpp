// Painting the window: the adapter's picture scaled sharply into its area, bars beside it, the
// scanlines, and the window's own text marks over it.
#pragma once

#include <SDL.h>

#include <map>
#include <string>
#include <vector>

#include "host/picture/scaling.hpp"
#include "machine/render.hpp"

namespace sg::host {

struct PaintOptions {
  bool integer_scaling = false;
  Ratio aspect = kFourThree;
  bool scanlines = false;
};

class WindowPainter {
 public:
  WindowPainter(SDL_Renderer* renderer, const SDL_RendererInfo& info, PaintOptions options)
      : renderer_(renderer), info_(info), options_(options) {}
  ~WindowPainter() { destroy_textures(); }
  WindowPainter(const WindowPainter&) = delete;
  WindowPainter& operator=(const WindowPainter&) = delete;

  // Takes the frame rendered now: returns whether a pixel differs from the frame on the screen,
  // and then keeps it to be shown (frame gets the old one back, to render into next time).
  bool take(machine::Frame& frame);
  // Paints the window: the frame taken last, the marks (empty: none) near the picture's top and
  // bottom. Returns whether the window was presented.
  bool paint(const std::string& top_mark, const std::string& bottom_mark);
  // The renderer lost its textures; they are made again as needed.
  void destroy_textures();

 private:
  bool make_texture(int width, int height);
  // With SDL's software renderer, scales the picture straight into the window's pixels; false
  // where it cannot (another renderer, another pixel format), for the texture to do it.
  bool scale_into_window(const Area& area, int output_w, int output_h);
  void draw_scanlines(const Area& area);
  void draw_mark(const std::string& text, const Area& area, bool at_top);

  SDL_Renderer* renderer_;
  SDL_RendererInfo info_;
  PaintOptions options_;
  SDL_Texture* picture_texture_ = nullptr;     // the picture scaled to its area's size
  std::map<std::string, SDL_Texture*> marks_;  // the window's text marks, by their text
  std::vector<SDL_Rect> scanlines_;
  int texture_w_ = 0;
  int texture_h_ = 0;
  RowSpan stale_rows_;  // rows of shown_frame_ that the texture or window does not show yet
  // The window's pixels as last scaled into: which, their size and the picture's area there, and
  // whether marks or scanlines were drawn over the picture since (all of it is scaled again).
  SDL_Surface* window_pixels_ = nullptr;
  int window_pixels_w_ = 0;
  int window_pixels_h_ = 0;
  Area window_area_{};
  bool drawn_over_ = false;
  SharpScaler scaler_;
  machine::Frame shown_frame_;  // the one on the screen
};

}  // namespace sg::host
