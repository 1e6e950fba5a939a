// Where the picture goes in the window and how it is enlarged to fill it: an area of the chosen
// shape (4:3 makes pixels of the 320x200 mode 1.2 times as tall as wide; 16:10 makes them
// square), filled sharply (each frame pixel a block of whole output pixels, blended with its
// neighbour only on the one row or column where its edge falls between two), or by whole
// numbers only. The window shows the picture this way (the page lets its canvas be scaled by CSS);
// none of this knows a window library.
#pragma once

#include <cstdint>
#include <vector>

#include "host/picture/area.hpp"

namespace sg::host {

// The shape of the whole picture, width to height.
struct Ratio {
  int num = 4;
  int den = 3;
  bool operator==(const Ratio&) const = default;
};
constexpr Ratio kFourThree{4, 3};
constexpr Ratio kSquarePixels{8, 5};  // 320x200 with square pixels

// The largest area of that shape in an output of that size, centred (black bars fill the rest).
Area picture_area(int output_w, int output_h, Ratio ratio = kFourThree);

// The largest area in which every frame pixel is a whole number of output pixels across and
// down, centred, in the shape nearest the wanted one: the tallest enlargement whose shape is
// within about an eighth of the wanted one, else the closest shape there is (the largest of
// those). An output smaller than the frame gets picture_area's.
Area integer_area(int frame_w, int frame_h, int output_w, int output_h, Ratio ratio = kFourThree);

struct Prescale {
  int x = 1;
  int y = 1;
  bool operator==(const Prescale&) const = default;
};

// Whole-number factors that enlarge the frame by nearest neighbour to at least the area's size,
// within a largest texture (0: no limit). Smoothed down from there to the area, only pixel
// edges blend: that is the sharp picture, which sharp_taps makes in one step.
Prescale prescale_for(int frame_w, int frame_h, const Area& area, int max_texture_w,
                      int max_texture_h);

// Where one output column (or row) takes its colour: frame pixel `index`, mixed with pixel
// index + 1 by weight / kTapOne (0: the pixel alone). The weights are fine enough that a pixel
// mixed both across and down still comes within one level per channel of the exact mix.
struct Tap {
  int index = 0;
  int weight = 0;
  bool operator==(const Tap&) const = default;
};
constexpr int kTapBits = 12;
constexpr int kTapOne = 1 << kTapBits;

// The taps of each of output_size pixels showing frame_size pixels along one axis: the same
// picture as enlarging by the whole factor prescale_for gives, then smoothing that down to the
// output size by sampling at pixel centres, so only an output pixel that straddles an edge
// between two frame pixels is a mix of them. A whole-number enlargement has no mixes at all.
std::vector<Tap> sharp_taps(int frame_size, int output_size);

// The tables for one frame size into one output size, and the room the scaler works in.
struct SharpScaler {
  int frame_w = 0;
  int frame_h = 0;
  int out_w = 0;
  int out_h = 0;
  std::vector<Tap> columns;
  std::vector<Tap> rows;
  // The last two frame rows scaled across, unrounded (each channel times kTapOne), and which.
  std::vector<uint64_t> across[2];
  int across_row[2] = {-1, -1};
};

// Makes the scaler ready for that frame and output size (at once if it already is).
void prepare_scaler(SharpScaler& scaler, int frame_w, int frame_h, int out_w, int out_h);

// Rows [first, end) of a picture.
struct RowSpan {
  int first = 0;
  int end = 0;
  bool empty() const { return end <= first; }
  bool operator==(const RowSpan&) const = default;
};

// The smallest span holding both.
RowSpan joined(const RowSpan& a, const RowSpan& b);

// The rows in which two pictures of the same size (0x00RRGGBB, row-major) differ, from the
// first to the last; empty when they are alike.
RowSpan differing_rows(const uint32_t* a, const uint32_t* b, int width, int height);

// The output rows that show anything of the given frame rows: what to scale again after a
// change to those rows alone.
RowSpan output_rows_showing(const SharpScaler& scaler, const RowSpan& frame_rows);

// Writes output rows rows.first to rows.end - 1 of the frame (0x00RRGGBB, frame_w x frame_h,
// row-major) enlarged to the output size into out, which begins at output row rows.first and
// has its rows out_pitch pixels apart. The scaler must have been prepared for these sizes.
void scale_sharp(SharpScaler& scaler, const uint32_t* frame, const RowSpan& rows, uint32_t* out,
                 int out_pitch);

// The window size, as a multiple of 320x240, that sits comfortably on a desktop of that size.
int default_window_scale(int desktop_w, int desktop_h);

}  // namespace sg::host
