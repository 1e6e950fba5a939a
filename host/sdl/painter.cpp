// Painting the window: the picture scaled sharply, bars, scanlines and the window's marks.
#include "host/sdl/painter.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/sdl/overlay.hpp"
#include "machine/video.hpp"

namespace sg::host {
namespace {

// How dark the scanlines are (alpha of black over every other row of the window).
constexpr uint8_t kScanlineAlpha = 64;

}  // namespace

bool WindowPainter::take(machine::Frame& frame) {
  const RowSpan changed =
      frame.width != shown_frame_.width || frame.height != shown_frame_.height
          ? RowSpan{0, frame.height}
          : differing_rows(frame.xrgb.data(), shown_frame_.xrgb.data(), frame.width, frame.height);
  if (changed.empty()) return false;
  std::swap(frame, shown_frame_);
  stale_rows_ = joined(stale_rows_, changed);
  return true;
}

// The shown frame scaled into its area of the window, with the window's own marks over it.
bool WindowPainter::paint(const std::string& top_mark, const std::string& bottom_mark) {
  const machine::Frame& frame = shown_frame_;
  int output_w = 0;
  int output_h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &output_w, &output_h) != 0) return false;
  const Area area = options_.integer_scaling ? integer_area(frame.width, frame.height, output_w,
                                                            output_h, options_.aspect)
                                             : picture_area(output_w, output_h, options_.aspect);
  if (area.w <= 0 || area.h <= 0) return false;
  if (scale_into_window(area, output_w, output_h)) {
    draw_scanlines(area);
    if (!top_mark.empty()) draw_mark(top_mark, area, true);
    if (!bottom_mark.empty()) draw_mark(bottom_mark, area, false);
    drawn_over_ = options_.scanlines || !top_mark.empty() || !bottom_mark.empty();
    SDL_RenderPresent(renderer_);
    return true;
  }
  // Scaled once on the processor, straight to the area's size, and copied there as it is: the
  // cheapest way for the software renderer, and one upload for the others. Only an area beyond
  // the renderer's largest texture leaves it a last stretch to do.
  int texture_w = area.w;
  int texture_h = area.h;
  if (info_.max_texture_width > 0) texture_w = std::min(texture_w, info_.max_texture_width);
  if (info_.max_texture_height > 0) texture_h = std::min(texture_h, info_.max_texture_height);
  if (!make_texture(texture_w, texture_h)) return false;
  prepare_scaler(scaler_, frame.width, frame.height, texture_w, texture_h);
  // Only the rows showing what changed (a cursor's blink: a few of the window's rows). A locked
  // area need not hold the texture's old pixels, so all of it is written.
  const RowSpan rows = output_rows_showing(scaler_, stale_rows_);
  if (!rows.empty()) {
    const SDL_Rect locked{0, rows.first, texture_w, rows.end - rows.first};
    void* pixels = nullptr;
    int pitch_bytes = 0;
    if (SDL_LockTexture(picture_texture_, &locked, &pixels, &pitch_bytes) != 0) return false;
    scale_sharp(scaler_, frame.xrgb.data(), rows, static_cast<uint32_t*>(pixels),
                pitch_bytes / static_cast<int>(sizeof(uint32_t)));
    SDL_UnlockTexture(picture_texture_);
  }
  stale_rows_ = {};
  if (area.x > 0 || area.y > 0 || area.w < output_w || area.h < output_h) {
    // Black bars beside or above and below the picture.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect target{area.x, area.y, area.w, area.h};
  SDL_RenderCopy(renderer_, picture_texture_, nullptr, &target);
  draw_scanlines(area);
  if (!top_mark.empty()) draw_mark(top_mark, area, true);
  if (!bottom_mark.empty()) draw_mark(bottom_mark, area, false);
  SDL_RenderPresent(renderer_);
  return true;
}

// The software renderer draws into the window's own pixels, which stay as they are between
// frames: scaling the changed rows straight into them spares a texture of the window's size and
// copying all of it at every frame.
bool WindowPainter::scale_into_window(const Area& area, int output_w, int output_h) {
  if (std::strcmp(info_.name, "software") != 0) return false;
  SDL_Window* window = SDL_RenderGetWindow(renderer_);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface || surface->w != output_w || surface->h != output_h ||
      surface->format->format != SDL_PIXELFORMAT_RGB888) {
    return false;
  }
  const machine::Frame& frame = shown_frame_;
  const bool anew = surface != window_pixels_ || surface->w != window_pixels_w_ ||
                    surface->h != window_pixels_h_ || area.x != window_area_.x ||
                    area.y != window_area_.y || area.w != window_area_.w ||
                    area.h != window_area_.h || drawn_over_;
  if (anew) {
    // New pixels, or old ones with marks over them: black bars, and all of the picture.
    window_pixels_ = surface;
    window_pixels_w_ = surface->w;
    window_pixels_h_ = surface->h;
    window_area_ = area;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    stale_rows_ = {0, frame.height};
  }
  // What the renderer has queued lands before the pixels written here.
  SDL_RenderFlush(renderer_);
  prepare_scaler(scaler_, frame.width, frame.height, area.w, area.h);
  const RowSpan rows = output_rows_showing(scaler_, stale_rows_);
  if (!rows.empty()) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const int pitch = surface->pitch / static_cast<int>(sizeof(uint32_t));
    uint32_t* out = static_cast<uint32_t*>(surface->pixels) +
                    static_cast<ptrdiff_t>(area.y + rows.first) * pitch + area.x;
    scale_sharp(scaler_, frame.xrgb.data(), rows, out, pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }
  stale_rows_ = {};
  return true;
}

void WindowPainter::draw_scanlines(const Area& area) {
  if (!options_.scanlines || area.h < 2) return;
  // Every other row of the window a little darker; the rows between keep the true colours.
  scanlines_.clear();
  for (int y = area.y + 1; y < area.y + area.h; y += 2)
    scanlines_.push_back({area.x, y, area.w, 1});
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, kScanlineAlpha);
  SDL_RenderFillRects(renderer_, scanlines_.data(), static_cast<int>(scanlines_.size()));
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
}

// A mark in the adapter's font at the size of the picture's own pixels, centred across the
// picture, near its top or its bottom.
void WindowPainter::draw_mark(const std::string& text, const Area& area, bool at_top) {
  auto it = marks_.find(text);
  if (it == marks_.end()) {
    const OverlayImage image = overlay_image(text);
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!texture) return;
    SDL_UpdateTexture(texture, nullptr, image.argb.data(),
                      image.width * static_cast<int>(sizeof(uint32_t)));
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    it = marks_.emplace(text, texture).first;
  }
  int w = 0;
  int h = 0;
  SDL_QueryTexture(it->second, nullptr, nullptr, &w, &h);
  const int scale = std::max(1, area.h / machine::kGraphicsHeight);
  const int gap = 8 * scale;
  const SDL_Rect target{area.x + (area.w - w * scale) / 2,
                        at_top ? area.y + gap : area.y + area.h - gap - h * scale, w * scale,
                        h * scale};
  SDL_RenderCopy(renderer_, it->second, nullptr, &target);
}

bool WindowPainter::make_texture(int width, int height) {
  if (picture_texture_ && width == texture_w_ && height == texture_h_) return true;
  if (picture_texture_) SDL_DestroyTexture(picture_texture_);
  picture_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, width, height);
  stale_rows_ = {0, shown_frame_.height};
  if (!picture_texture_) return false;
  // Only stretched where the area is beyond the renderer's largest texture.
  SDL_SetTextureScaleMode(picture_texture_, SDL_ScaleModeLinear);
  texture_w_ = width;
  texture_h_ = height;
  return true;
}

void WindowPainter::destroy_textures() {
  if (picture_texture_) SDL_DestroyTexture(picture_texture_);
  picture_texture_ = nullptr;
  for (auto& [text, texture] : marks_) SDL_DestroyTexture(texture);
  marks_.clear();
  window_pixels_ = nullptr;
}

}  // namespace sg::host
