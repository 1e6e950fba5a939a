// Raw DEFLATE both ways through zlib, for links: what the browser's CompressionStream writes.
#include "host/recording/record_link.hpp"

#ifndef __EMSCRIPTEN__
#include <zlib.h>
#endif

namespace sg::host {

#ifndef __EMSCRIPTEN__

std::string deflate_raw(std::string_view bytes) {
  z_stream stream{};
  // windowBits -15: a raw stream, no zlib header or checksum.
  if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int done = deflate(&stream, Z_FINISH);
  out.resize(done == Z_STREAM_END ? stream.total_out : 0);
  deflateEnd(&stream);
  return out;
}

std::optional<std::string> inflate_raw(std::string_view data, size_t max_bytes,
                                       std::string& error) {
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) {
    error = "the decompressor cannot start";
    return std::nullopt;
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char block[65536];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(block);
    stream.avail_out = sizeof block;
    status = inflate(&stream, Z_NO_FLUSH);
    const size_t made = sizeof block - stream.avail_out;
    if (made > max_bytes - out.size()) {
      error = "it holds more than a recording may";
      inflateEnd(&stream);
      return std::nullopt;
    }
    out.append(block, made);
    // No progress with input left over cannot happen; with none left, the data ended early.
    if (status == Z_BUF_ERROR || (status == Z_OK && stream.avail_in == 0 && made == 0)) break;
  }
  if (status != Z_STREAM_END) {
    error = status == Z_DATA_ERROR && stream.msg ? stream.msg
            : status == Z_MEM_ERROR              ? "out of memory"
                                                 : "the data ends early";
    inflateEnd(&stream);
    return std::nullopt;
  }
  inflateEnd(&stream);
  return out;
}

#else

// The page's module is built without zlib (emscripten's is a port fetched from the network):
// the page makes links and reads them with the browser's CompressionStream and
// DecompressionStream, and hands the module the recording a link carries.
std::string deflate_raw(std::string_view) {
  return {};
}

std::optional<std::string> inflate_raw(std::string_view, size_t, std::string& error) {
  error = "links are read by the page";
  return std::nullopt;
}

#endif

}  // namespace sg::host
