// A platform in the 320x200 graphics mode on a blank screen, with helpers that read its pixels
// and save its picture, for the tests of the drawing services.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/picture/output.hpp"
#include "machine/machine.hpp"
#include "machine/render.hpp"
#include "platform/platform.hpp"
#include "platform/screen.hpp"
#include "support/test_host.hpp"

namespace sg::platform {
// Printed by GoogleTest in failure messages.
inline void PrintTo(const Point& point, std::ostream* os) {
  *os << "(" << point.x << ", " << point.y << ")";
}
}  // namespace sg::platform

class GraphicsScreen : public ::testing::Test {
 protected:
  using Point = sg::platform::Point;

  GraphicsScreen() { sg::platform::set_screen_mode(p, 1, 0); }

  uint8_t at(int x, int y) const { return machine.video.pixel(x, y); }

  // Every pixel that is not 0, row by row from the top, left to right.
  std::vector<Point> lit() const {
    std::vector<Point> points;
    for (int y = 0; y < sg::machine::kGraphicsHeight; ++y) {
      for (int x = 0; x < sg::machine::kGraphicsWidth; ++x) {
        if (at(x, y) != 0) points.push_back({x, y});
      }
    }
    return points;
  }

  // Saves the picture as it would be shown, for looking at.
  void save_png(const std::string& name) const {
    sg::machine::Frame frame;
    sg::machine::render_frame(machine.video, true, false, frame);
    std::string error;
    EXPECT_TRUE(sg::host::write_png(std::string(SG_OUTPUT_DIR) + "/" + name, frame, error))
        << error;
  }

  sg::machine::Machine machine;
  sg::testing::TestHost host{machine};
  sg::platform::Platform p{machine, host};
};
