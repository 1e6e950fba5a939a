// What the hosts write out: PNG pictures (screenshots, dumps), pixel dumps, and the text grid as
// UTF-8 (dumps, the page's test hook).
#pragma once

#include <string>

#include "machine/render.hpp"
#include "machine/video.hpp"

namespace sg::host {

// Saves a rendered frame as an RGB PNG; false with a message on failure.
bool write_png(const std::string& path, const machine::Frame& frame, std::string& error);
// The graphics pixels as a binary PGM (P5) of values 0..3, or in a text mode the text grid.
bool write_dump(const std::string& path, const machine::Video& video, std::string& error);
// The 25 rows of the text grid as UTF-8 lines, trailing blanks kept.
std::string text_grid_utf8(const machine::Video& video);
// One code page 437 character as UTF-8.
std::string cp437_to_utf8(unsigned char code);

}  // namespace sg::host
