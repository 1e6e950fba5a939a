// A whole file read into memory with a limit, for scripts, recordings and links alike.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace sg::host {

// The file's bytes; nullopt when it cannot be read, with the reason as an errno value (ENOENT
// for a missing file, EISDIR or EIO for a folder or a failing disk, EFBIG for a file holding more
// than `limit` bytes: read no further than that, so that /dev/zero is refused at once).
std::optional<std::string> read_whole_file(const std::string& path, size_t limit, int& reason);

// "cannot read the recording 'PATH': REASON", the size and the limit said for a file too large.
std::string read_failure(const char* what, const std::string& path, size_t limit, int reason);

// A size as people read it: "512 bytes", "16 MiB", "200.5 MiB".
std::string size_text(unsigned long long bytes);

}  // namespace sg::host
