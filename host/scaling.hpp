// Where the picture goes in the window: an area of the chosen shape (4:3 makes pixels of the
// 320x200 mode 1.2 times as tall as wide; 16:10 makes them square), either enlarged by whole
// numbers sharply before a last smooth step, or by whole numbers only.
#pragma once

namespace sg::host {

struct Area {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Area&) const = default;
};

// The shape of the whole picture, width to height.
struct Ratio {
  int num = 4;
  int den = 3;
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

// Whole-number factors that enlarge the frame by nearest neighbour to at least the area's size
// (so that the smooth step only blends along pixel edges), within the renderer's largest texture
// (0: no limit).
Prescale prescale_for(int frame_w, int frame_h, const Area& area, int max_texture_w,
                      int max_texture_h);

// The window size, as a multiple of 320x240, that sits comfortably on a desktop of that size.
int default_window_scale(int desktop_w, int desktop_h);

}  // namespace sg::host
