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
  RowSpan stale_rows_;  // rows of shown_frame_ that the texture does not show yet
  SharpScaler scaler_;
  machine::Frame shown_frame_;  // the one on the screen
};

}  // namespace sg::host
