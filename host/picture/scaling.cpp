// The geometry of the picture in the window, and the one step that enlarges it there.
#include "host/picture/scaling.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sg::host {
namespace {

int factor(int frame, int area, int max_texture) {
  if (frame <= 0) return 1;
  int f = std::max(1, (area + frame - 1) / frame);
  if (max_texture > 0) f = std::min(f, std::max(1, max_texture / frame));
  return f;
}

// Shapes within this (as a logarithm: about 12%) of the wanted one count as right.
constexpr double kShapeTolerance = 0.12;

// A pixel's three channels spread 21 bits apart in one word, so that a sum of weighted pixels
// is worked out for all three at once: a channel times kTapOne still fits in its 21 bits.
constexpr int kLane = 21;
constexpr uint64_t kLaneMask = (uint64_t{1} << kLane) - 1;

uint64_t spread(uint32_t xrgb) {
  return uint64_t{xrgb & 0xFF} | uint64_t{(xrgb >> 8) & 0xFF} << kLane |
         uint64_t{(xrgb >> 16) & 0xFF} << (2 * kLane);
}

// A spread pixel times kTapOne back to 0x00RRGGBB, rounded to the nearest level.
uint32_t pack_rounded(uint64_t v) {
  constexpr uint64_t kHalf = uint64_t{kTapOne / 2};
  v += kHalf | kHalf << kLane | kHalf << (2 * kLane);
  const auto channel = [&](int lane) {
    return static_cast<uint32_t>((v >> (lane * kLane + kTapBits)) & 0xFF);
  };
  return channel(0) | channel(1) << 8 | channel(2) << 16;
}

// Two spread pixels (each times kTapOne) mixed by weight / kTapOne, rounded: one channel at a
// time, as the products outgrow the lanes.
uint32_t mix_rounded(uint64_t a, uint64_t b, int weight) {
  const auto wa = static_cast<uint64_t>(kTapOne - weight);
  const auto wb = static_cast<uint64_t>(weight);
  constexpr uint64_t kHalf = uint64_t{1} << (2 * kTapBits - 1);
  uint32_t out = 0;
  for (int lane = 0; lane < 3; ++lane) {
    const uint64_t ca = (a >> (lane * kLane)) & kLaneMask;
    const uint64_t cb = (b >> (lane * kLane)) & kLaneMask;
    out |= static_cast<uint32_t>((ca * wa + cb * wb + kHalf) >> (2 * kTapBits)) << (8 * lane);
  }
  return out;
}

// One frame row scaled across, unrounded.
void scale_across(const uint32_t* row, const std::vector<Tap>& columns, uint64_t* out) {
  for (const Tap& tap : columns) {
    const uint64_t a = spread(row[tap.index]);
    if (tap.weight == 0) {
      *out++ = a << kTapBits;
    } else {
      *out++ = a * static_cast<uint64_t>(kTapOne - tap.weight) +
               spread(row[tap.index + 1]) * static_cast<uint64_t>(tap.weight);
    }
  }
}

// The frame row scaled across, from the two kept (rows are asked for in order, so the older of
// the two is the one to replace).
const uint64_t* across(SharpScaler& s, const uint32_t* frame, int row) {
  for (int slot = 0; slot < 2; ++slot) {
    if (s.across_row[slot] == row) return s.across[slot].data();
  }
  const int slot = s.across_row[0] <= s.across_row[1] ? 0 : 1;
  scale_across(frame + static_cast<size_t>(row) * static_cast<size_t>(s.frame_w), s.columns,
               s.across[slot].data());
  s.across_row[slot] = row;
  return s.across[slot].data();
}

}  // namespace

Area picture_area(int output_w, int output_h, Ratio ratio) {
  if (output_w <= 0 || output_h <= 0 || ratio.num <= 0 || ratio.den <= 0) return {};
  int64_t w = output_w;
  // Rounded to the nearest row, halves up.
  int64_t h = (w * ratio.den * 2 + ratio.num) / (2 * ratio.num);
  if (h > output_h) {
    h = output_h;
    w = std::min<int64_t>(output_w, (h * ratio.num * 2 + ratio.den) / (2 * ratio.den));
  }
  return {static_cast<int>((output_w - w) / 2), static_cast<int>((output_h - h) / 2),
          static_cast<int>(w), static_cast<int>(h)};
}

Area integer_area(int frame_w, int frame_h, int output_w, int output_h, Ratio ratio) {
  if (frame_w <= 0 || frame_h <= 0 || output_w < frame_w || output_h < frame_h || ratio.num <= 0 ||
      ratio.den <= 0) {
    return picture_area(output_w, output_h, ratio);
  }
  const double wanted = static_cast<double>(ratio.num) / ratio.den;
  const auto error = [&](int sx, int sy) {
    return std::abs(
        std::log(static_cast<double>(sx) * frame_w / (static_cast<double>(sy) * frame_h) / wanted));
  };
  int best_x = 0;
  int best_y = 0;
  double best_error = 0.0;
  for (int sy = output_h / frame_h; sy >= 1; --sy) {
    // The whole numbers either side of the width factor the shape wants, that fit.
    const double ideal = wanted * frame_h * sy / frame_w;
    int row_x = 0;
    double row_error = 0.0;
    for (const double candidate : {std::floor(ideal), std::ceil(ideal)}) {
      const int sx = std::max(1, static_cast<int>(candidate));
      if (static_cast<int64_t>(sx) * frame_w > output_w) continue;
      if (row_x == 0 || error(sx, sy) < row_error) {
        row_x = sx;
        row_error = error(sx, sy);
      }
    }
    if (row_x == 0) continue;
    // Taller ones come first, so a shorter one must be closer in shape to win.
    if (best_x == 0 || row_error < best_error - 1e-9) {
      best_x = row_x;
      best_y = sy;
      best_error = row_error;
    }
    if (row_error <= kShapeTolerance) break;
  }
  const int w = best_x * frame_w;
  const int h = best_y * frame_h;
  return {(output_w - w) / 2, (output_h - h) / 2, w, h};
}

Prescale prescale_for(int frame_w, int frame_h, const Area& area, int max_texture_w,
                      int max_texture_h) {
  return {factor(frame_w, area.w, max_texture_w), factor(frame_h, area.h, max_texture_h)};
}

std::vector<Tap> sharp_taps(int frame_size, int output_size) {
  std::vector<Tap> taps;
  if (frame_size <= 0 || output_size <= 0) return taps;
  // The frame enlarged by a whole number to at least the output's size is `texels` long.
  const int64_t whole = factor(frame_size, output_size, 0);
  const int64_t texels = frame_size * whole;
  const int64_t twice_out = 2 * int64_t{output_size};
  taps.reserve(static_cast<size_t>(output_size));
  for (int64_t x = 0; x < output_size; ++x) {
    // The centre of output pixel x, (x + 1/2) * texels / output_size, less half a texel to find
    // the texel to its left: in units of 1 / (2 * output_size) texel. Never below 0, as there
    // are at least as many texels as output pixels; the last ones are clamped to the last texel.
    const int64_t position = (2 * x + 1) * texels - output_size;
    int64_t texel = position / twice_out;
    int64_t fraction = position % twice_out;
    if (texel >= texels - 1) {
      texel = texels - 1;
      fraction = 0;
    }
    const int index = static_cast<int>(texel / whole);
    const bool on_edge = (texel + 1) / whole != index;
    const int64_t weight = on_edge ? (fraction * kTapOne + output_size) / twice_out : 0;
    if (weight >= kTapOne) {
      taps.push_back({index + 1, 0});
    } else {
      taps.push_back({index, static_cast<int>(weight)});
    }
  }
  return taps;
}

void prepare_scaler(SharpScaler& scaler, int frame_w, int frame_h, int out_w, int out_h) {
  if (scaler.frame_w == frame_w && scaler.frame_h == frame_h && scaler.out_w == out_w &&
      scaler.out_h == out_h) {
    return;
  }
  scaler.frame_w = frame_w;
  scaler.frame_h = frame_h;
  scaler.out_w = out_w;
  scaler.out_h = out_h;
  scaler.columns = sharp_taps(frame_w, out_w);
  scaler.rows = sharp_taps(frame_h, out_h);
  for (auto& row : scaler.across) row.assign(static_cast<size_t>(std::max(0, out_w)), 0);
}

RowSpan joined(const RowSpan& a, const RowSpan& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.first, b.first), std::max(a.end, b.end)};
}

RowSpan differing_rows(const uint32_t* a, const uint32_t* b, int width, int height) {
  const size_t row_bytes = static_cast<size_t>(std::max(0, width)) * sizeof(uint32_t);
  const auto row_differs = [&](int y) {
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width);
    return std::memcmp(a + at, b + at, row_bytes) != 0;
  };
  int first = 0;
  while (first < height && !row_differs(first)) ++first;
  if (first == height) return {};
  int end = height;
  while (!row_differs(end - 1)) --end;
  return {first, end};
}

RowSpan output_rows_showing(const SharpScaler& scaler, const RowSpan& frame_rows) {
  RowSpan out{0, 0};
  if (frame_rows.empty()) return out;
  bool found = false;
  for (int y = 0; y < scaler.out_h; ++y) {
    const Tap& tap = scaler.rows[static_cast<size_t>(y)];
    const int last_read = tap.index + (tap.weight != 0 ? 1 : 0);
    if (last_read < frame_rows.first || tap.index >= frame_rows.end) continue;
    if (!found) out.first = y;
    found = true;
    out.end = y + 1;
  }
  return out;
}

void scale_sharp(SharpScaler& scaler, const uint32_t* frame, const RowSpan& rows, uint32_t* out,
                 int out_pitch) {
  // A new frame: nothing kept from the last one.
  scaler.across_row[0] = scaler.across_row[1] = -1;
  const auto width = static_cast<size_t>(scaler.out_w);
  const uint32_t* previous = nullptr;
  Tap previous_tap{-1, 0};
  const int first = std::max(0, rows.first);
  const int end = std::min(scaler.out_h, rows.end);
  for (int y = first; y < end; ++y) {
    const Tap tap = scaler.rows[static_cast<size_t>(y)];
    uint32_t* line = out + static_cast<std::ptrdiff_t>(y - rows.first) * out_pitch;
    if (tap.weight == 0 && tap == previous_tap) {
      // Most rows repeat the one above: a whole-number enlargement down.
      std::memcpy(line, previous, width * sizeof(uint32_t));
    } else if (tap.weight == 0) {
      const uint64_t* a = across(scaler, frame, tap.index);
      for (size_t x = 0; x < width; ++x) line[x] = pack_rounded(a[x]);
    } else {
      const uint64_t* a = across(scaler, frame, tap.index);
      const uint64_t* b = across(scaler, frame, tap.index + 1);
      for (size_t x = 0; x < width; ++x) line[x] = mix_rounded(a[x], b[x], tap.weight);
    }
    previous = line;
    previous_tap = tap;
  }
}

int default_window_scale(int desktop_w, int desktop_h) {
  // Four fifths of the desktop leaves room for panels and the window's frame.
  const int by_width = desktop_w * 4 / 5 / 320;
  const int by_height = desktop_h * 4 / 5 / 240;
  return std::clamp(std::min(by_width, by_height), 1, 10);
}

}  // namespace sg::host
