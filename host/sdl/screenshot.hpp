// Screenshots from the window: the adapter's picture at its own resolution, saved as a PNG in the
// current folder under a name made of the date and time.
#pragma once

#include <ctime>
#include <string>

#include "machine/render.hpp"

namespace sg::host {

// skyward-guard-YYYYMMDD-HHMMSS.png for the local time `when`; with `number` >= 2,
// skyward-guard-YYYYMMDD-HHMMSS-N.png (the Nth picture taken within that second).
std::string screenshot_name(const std::tm& when, int number);

// Saves the frame in `folder` under the first of those names not yet taken, never replacing a
// file; `saved` is the path written. False with a one-line reason (and nothing left behind).
bool save_screenshot(const machine::Frame& frame, const std::string& folder, const std::tm& when,
                     std::string& saved, std::string& error);

}  // namespace sg::host
