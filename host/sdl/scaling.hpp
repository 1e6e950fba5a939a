// Where the picture goes in the window: a 4:3 area (pixels 1.2 times as tall as wide in the
// 320x200 mode), and the whole-number enlargement done sharply before the last smooth step.
#pragma once

namespace sg::host {

struct Area {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Area&) const = default;
};

// The largest 4:3 area of an output of that size, centred (black bars fill the rest).
Area picture_area(int output_w, int output_h);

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
