// Fuzzes the link reader: base64url, inflate with its bound, and the lines after a link, with a
// round trip: a recording made into a link (with lines after it) reads back as the same events.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_platform.hpp"
#include "host/recording/read_recording.hpp"
#include "host/recording/record.hpp"
#include "host/recording/record_link.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sg::host;
  if (size == 0 || size > 16384) return 0;
  const std::string text(sg::fuzz::as_text(data + 1, size - 1));
  std::string error;
  switch (data[0] % 4) {
    case 0: {
      // Any text, link or not, as every reader of recordings reads it.
      const auto events = read_recording(text, error);
      if (!events && error.empty()) std::abort();
      break;
    }
    case 1: {
      // Any bytes as a raw DEFLATE stream: refused with a reason, or within the bound.
      constexpr size_t kBound = 4096;
      const auto out = inflate_raw(text, kBound, error);
      if (out ? out->size() > kBound : error.empty()) std::abort();
      break;
    }
    case 2: {
      // base64url both ways. (A decoding ignores the unused low bits of a last character, as
      // the browser's does, so only the bytes must come back.)
      if (base64url_decode(base64url_encode(text)) != text) std::abort();
      const auto decoded = base64url_decode(text);
      if (decoded && base64url_decode(base64url_encode(*decoded)) != decoded) std::abort();
      if (decoded && base64url_encode(*decoded).size() != text.size()) std::abort();
      break;
    }
    default: {
      // The round trip: a recording, as a link in an address with lines after it.
      if (is_record_link(text)) return 0;
      const auto events = read_recording(text, error);
      if (!events) return 0;
      if (recording_text(record_link_fragment(text), error) != text) std::abort();
      const size_t split = text.rfind('\n', text.size() / 2);
      const std::string head = split == std::string::npos ? text : text.substr(0, split + 1);
      const std::string tail = split == std::string::npos ? "" : text.substr(split + 1);
      const std::string link =
          "https://example.org/page" + record_link_fragment(head) + "&more\r\n" + tail;
      const auto linked = read_recording(link, error);
      // The head ends a line of its own (a comment cut in two may not), so the lines match.
      if (!linked || *linked != *events) std::abort();
      break;
    }
  }
  return 0;
}
