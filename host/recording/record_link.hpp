// A recorded game as a link: the recording's text, raw-DEFLATE compressed and base64url encoded,
// after "#replay=" in a URL's fragment. The page makes and opens such links; the native program
// replays the same text (a file holding the link) and can write one.
//
// The format, once: LINK = [anything not holding "#replay="] "#replay=" DATA, where DATA is the
// base64url alphabet (A-Z a-z 0-9 - _), without padding, of a raw DEFLATE stream (RFC 1951, no
// zlib or gzip wrapper: the browser's CompressionStream("deflate-raw")) of the recording's UTF-8
// text. DATA ends at the first character outside the alphabet (a line end, "&", ...).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sg::host {

inline constexpr std::string_view kRecordLinkMarker = "#replay=";
// No recording decoded from a link may be larger: a hostile link cannot make us fill memory.
inline constexpr size_t kMaxLinkedRecordingBytes = size_t{16} << 20;

// Whether the text holds a link's marker (and so is read as a link, not as a recording).
bool is_record_link(std::string_view text);

// The recording a link carries; nullopt with a one-line reason when it carries none.
std::optional<std::string> recording_from_link(std::string_view link, std::string& error);

// The recording a text holds: the text itself, or the recording its link carries (nullopt with
// the reason when a link carries none).
std::optional<std::string> recording_text(std::string_view text, std::string& error);

// "#replay=DATA" for a recording: appended to the page's address, it is a link to the game.
std::string record_link_fragment(std::string_view recording);

// The pieces, for the tests.
std::string base64url_encode(std::string_view bytes);
// nullopt on a character outside the alphabet or a length no encoding has (4k + 1).
std::optional<std::string> base64url_decode(std::string_view text);
// A raw DEFLATE stream of the bytes (zlib's, at its best compression).
std::string deflate_raw(std::string_view bytes);
// The bytes of a raw DEFLATE stream; nullopt with the reason on a malformed or truncated stream,
// or one that would give more than max_bytes. Bytes after the final block are ignored.
std::optional<std::string> inflate_raw(std::string_view data, size_t max_bytes, std::string& error);

}  // namespace sg::host
