// A recorded game as a link: base64url, the link found in its text, and the lines after it.
#include "host/recording/record_link.hpp"

#include <cstdint>

namespace sg::host {
namespace {

// A character's index is its six-bit value; alphabet_value is the inverse, so the two must change
// together.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The -1 serves two callers: base64url_decode refuses the text on it, and recording_from_link
// takes it as the end of the data.
int alphabet_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

}  // namespace

std::string base64url_encode(std::string_view bytes) {
  std::string out;
  // The exact length, 4n/3 rounded up: 1 byte gives 2 characters, 2 give 3, 3 give 4.
  out.reserve((bytes.size() * 4 + 2) / 3);
  uint32_t buffer = 0;
  int count = 0;
  for (const char c : bytes) {
    // The cast keeps a byte of 0x80 or more from being sign-extended over the bits still waiting.
    // Used bits are never cleared; the mask drops them.
    buffer = (buffer << 8) | static_cast<uint8_t>(c);
    count += 8;
    while (count >= 6) {
      count -= 6;
      out.push_back(kAlphabet[(buffer >> count) & 63]);
    }
  }
  // The 2 or 4 bits left over are filled with zeros on the right: "M" (01001101) gives 19 and then
  // 01 0000 = 16, so "TQ".
  if (count > 0) out.push_back(kAlphabet[(buffer << (6 - count)) & 63]);
  return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
  // A lone last character would bring six bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t buffer = 0;
  int count = 0;
  for (const char c : text) {
    const int value = alphabet_value(c);
    if (value < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((buffer >> count) & 0xff));
    }
  }
  // Up to four bits may remain in the buffer here; they are the encoder's fill and give no byte.
  return out;
}

bool is_record_link(std::string_view text) {
  return text.find(kRecordLinkMarker) != std::string_view::npos;
}

std::optional<std::string> recording_text(std::string_view text, std::string& error) {
  if (!is_record_link(text)) return std::string(text);
  std::optional<std::string> recording = recording_from_link(text, error);
  if (!recording) return std::nullopt;
  // The lines after the link's go on after its recording, on lines of their own even when the
  // recording does not end its last line.
  const size_t line_end = text.find('\n', text.find(kRecordLinkMarker));
  // A line end that closes the text has nothing after it, so the recording is returned as the link
  // gave it.
  if (line_end != std::string_view::npos && line_end + 1 < text.size()) {
    if (!recording->empty() && recording->back() != '\n') recording->push_back('\n');
    const std::string_view after = text.substr(line_end + 1);
    if (after.size() > kMaxLinkedRecordingBytes - recording->size()) {
      error = "the link and the lines after it hold more than a recording may";
      return std::nullopt;
    }
    recording->append(after);
  }
  return recording;
}

std::optional<std::string> recording_from_link(std::string_view link, std::string& error) {
  const size_t marker = link.find(kRecordLinkMarker);
  if (marker == std::string_view::npos) {
    error = "not a link to a game (no \"#replay=\")";
    return std::nullopt;
  }
  std::string_view data = link.substr(marker + kRecordLinkMarker.size());
  size_t end = 0;
  while (end < data.size() && alphabet_value(data[end]) >= 0) ++end;
  data = data.substr(0, end);
  // Told apart here, because an empty string would pass base64url_decode and then be reported as
  // damaged.
  if (data.empty()) {
    error = "the link carries no game after \"#replay=\"";
    return std::nullopt;
  }
  // The scan above let only alphabet characters through, so the length is the one thing that can
  // still fail, as the message says.
  const auto compressed = base64url_decode(data);
  if (!compressed) {
    error = "the link's game is cut short (its length is no base64url length)";
    return std::nullopt;
  }
  std::string why;
  auto recording = inflate_raw(*compressed, kMaxLinkedRecordingBytes, why);
  if (!recording) {
    error = "the link's game is damaged: " + why;
    return std::nullopt;
  }
  return recording;
}

// deflate_raw gives an empty string when it fails, which leaves the bare marker;
// recording_from_link refuses that as carrying no game.
std::string record_link_fragment(std::string_view recording) {
  return std::string(kRecordLinkMarker) + base64url_encode(deflate_raw(recording));
}

}  // namespace sg::host
