// PNG pictures of rendered frames, for the native hosts (the page makes its own from the canvas).
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "host/picture/output.hpp"

namespace sg::host {

bool write_png(const std::string& path, const machine::Frame& frame, std::string& error) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                             &std::fclose);
  if (!file) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    // Either pointer may be null here; libpng's destroy call accepts that, so one path serves both
    // failures.
    png_destroy_write_struct(&png, &info);
    error = "cannot write '" + path + "': out of memory";
    return false;
  }
  // Allocated ahead of setjmp, so a jump back from libpng skips no destructor and the row is freed
  // on return as usual.
  std::vector<uint8_t> row(static_cast<size_t>(frame.width) * 3);
  // The direct call returns 0 and writing goes on. A libpng error in a later call jumps back here
  // with a nonzero value, so the calls that write must come after this point.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "cannot write '" + path + "'";
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
               static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      // The top byte is ignored: 0x00AA5500 is stored as AA, 55, 00.
      const uint32_t c = frame.xrgb[static_cast<size_t>(y * frame.width + x)];
      row[static_cast<size_t>(x) * 3] = static_cast<uint8_t>(c >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(c >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(c);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The deleter ignores what fclose returns, so buffered data that can't be written has to be
  // caught here.
  if (std::fflush(file.get()) != 0) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace sg::host
