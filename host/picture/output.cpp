// Pixel dumps and the text grid as UTF-8 (PNG pictures are in host/picture/png).
#include "host/picture/output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace sg::host {
namespace {

// The result of fclose is dropped here, so a writer has to flush and check for itself before the
// file goes out of scope. A unique_ptr holding null never calls this.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Returns null with error set when the file can't be opened. Binary mode keeps pixel bytes and
// line feeds as they are on every platform.
File open_for_writing(const std::string& path, std::string& error) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) error = "cannot write '" + path + "': " + std::strerror(errno);
  return f;
}

// Unicode for code page 437's codes 0 to 31 (the glyphs) and 127 to 255.
constexpr char16_t kLow[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                               0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                               0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                               0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
// Indexed by code - 127, so the first entry is for 127 and the last, at 128, for 255.
constexpr char16_t kHigh[129] = {
    0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB,
    0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3,
    0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB,
    0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551,
    0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E,
    0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565,
    0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590,
    0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9,
    0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7,
    0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
// A list with too few entries would still compile, its tail filled with zeros, so the last entry
// of each table is checked.
static_assert(kLow[31] == 0x25BC && kHigh[128] == 0x00A0, "a code page table is short");

// Handles up to three bytes, enough for the char16_t tables above: U+00E9 becomes C3 A9, and
// U+2588 becomes E2 96 88.
void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Codes below 32 come out as glyphs and 0 as a space, so no control character gets into the text.
// Code 219 reads kHigh[92], U+2588.
void append_cp437(std::string& out, unsigned char code) {
  if (code < 32) {
    append_utf8(out, kLow[code]);
  } else if (code < 127) {
    out += static_cast<char>(code);
  } else {
    append_utf8(out, kHigh[code - 127]);
  }
}

}  // namespace

std::string cp437_to_utf8(unsigned char code) {
  std::string out;
  append_cp437(out, code);
  return out;
}

std::string text_grid_utf8(const machine::Video& video) {
  const int columns = machine::columns_of(video.mode);
  std::string out;
  // Most cells are plain ASCII: one byte each, and a line end a row.
  out.reserve(static_cast<size_t>(machine::kTextRows * (columns + 1)));
  for (int row = 0; row < machine::kTextRows; ++row) {
    for (int column = 0; column < columns; ++column) {
      append_cp437(out, video.cell(row, column).character);
    }
    // The only line feeds in the text are these, since a cell holding code 10 gives U+25D9;
    // splitting at them gives back the rows.
    out += '\n';
  }
  return out;
}

bool write_dump(const std::string& path, const machine::Video& video, std::string& error) {
  File file = open_for_writing(path, error);
  if (!file) return false;
  bool ok = true;
  if (machine::is_graphics(video.mode)) {
    // The header names 3 as the highest value, so each pixel is one byte and the buffer goes out
    // unchanged. If the header fails, the pixels aren't attempted.
    ok =
        std::fprintf(file.get(), "P5\n%d %d\n3\n", machine::kGraphicsWidth,
                     machine::kGraphicsHeight) > 0 &&
        std::fwrite(video.pixels.data(), 1, video.pixels.size(), file.get()) == video.pixels.size();
  } else {
    const std::string text = text_grid_utf8(video);
    ok = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  }
  // Small writes may sit in the stdio buffer until now, so a full disk can first show up in this
  // flush. After a failed write the flush is skipped, which leaves errno as that write set it.
  if (!ok || std::fflush(file.get()) != 0) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace sg::host
